// Copying the dirty band of the mono frame buffer to the VGA planes of mode
// 12h, each 8-pixel cell in the colour of the colour map.
#pragma once

#include <cstdint>

// The colour map: one colour (0..15) per byte cell, allocated at start-up.
extern uint8_t* vec_colour_map;

void vec_present();      // copy the band, empty it
void vec_present_all();  // the whole buffer
void vec_flush();        // present a non-empty band and clear the wrap flag
// Loads "ksncolor.xxx" into the colour map, or fills it with 15 without it.
void vec_colour_map_load();

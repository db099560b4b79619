// Saving a rectangle of the 320 x 200 screen with the palette, and putting
// both back.
#pragma once

#include <cstdint>

// The save's handle, or null when nothing could be saved.
uint8_t* vgazip(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// Restores and releases; a null handle does nothing.
void vgazip_restore(uint8_t* handle);

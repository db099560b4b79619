// Saving a rectangle of the 320 x 200 screen with the whole palette, and
// putting both back: in memory when there is heap to spare, else in a
// temporary file.  The handle is opaque to callers.
#pragma once

#include <cstdint>

// Kinds of a save: its first byte.
enum : uint8_t { VGAZIP_MEMORY = 1, VGAZIP_FILE = 2 };

// Saves the rectangle whose top-left pixel is (x, y); null when nothing
// could be saved.
uint8_t* vgazip(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// Restores the palette, then the pixels, and releases the save.  A null
// handle does nothing.
void vgazip_restore(uint8_t* handle);

// The draw target: the 8-bit-per-pixel surface that text, pop-ups, shapes
// and the mouse pointer draw into.  Kept with the VGA services, below every
// module that draws, so that all of them can share it.
#pragma once

#include <cstdint>

// A null pixel pointer means the mode-13h screen at A000h (looked up at
// every use, since the machine may be started again); width and height are
// 320 and 200.
extern uint8_t* vgaprn_target;
extern uint16_t vgaprn_target_width, vgaprn_target_height;
// The pixels of the draw target now (null when the screen is not in a mode
// with a linear window).
uint8_t* vgaprn_target_pixels();
// Back to the whole screen.
void vgaprn_target_reset();

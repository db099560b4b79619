// World units and the wrap-around playfield: the coordinates every moving
// thing of the game, its drawing and its sounds work in.  Below the game
// modules, the vector display, the sound and the scores, so that each of
// them can use it without depending on another.
#pragma once

#include <cstdint>

// World units are screen pixels times 32.  The playfield is a torus of
// 616 x 456 pixels, 12 pixels inside the screen.
constexpr int16_t WORLD_X_MIN = 384;
constexpr int16_t WORLD_X_END = 20096;  // first value past the field
constexpr int16_t WORLD_Y_MIN = 384;
constexpr int16_t WORLD_Y_END = 14976;
constexpr int16_t WORLD_X_SPAN = 19712;
constexpr int16_t WORLD_Y_SPAN = 14592;

// Pixel coordinate of a world coordinate (arithmetic shift).
inline int16_t world_to_pixel(int16_t w) { return static_cast<int16_t>(w >> 5); }

// Folds a coordinate back into the playfield after a move; sets wrap_flag
// when it had to.
void wrap_x(int16_t* x);
void wrap_y(int16_t* y);

// Set by a fold since the last present of the frame buffer; vec_flush clears
// it.
extern int16_t wrap_flag;

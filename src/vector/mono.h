// The one-bit 640 x 480 off-screen picture of the game screen, its points
// and lines, and the dirty band of bytes that the next present copies.
#pragma once

#include <cstdint>

constexpr uint16_t VEC_BYTES = 38400;  // 80 bytes a row, 480 rows
constexpr uint16_t VEC_ROW = 80;
constexpr uint16_t VEC_BAND_EMPTY = 0xFFFF;

// The mono frame buffer, allocated at start-up.
extern uint8_t* vec_buffer;

// Dirty band in byte columns and rows; first_col == 0xFFFF when empty.
struct VecBand {
    uint16_t first_col, end_col, first_row, end_row;
};
extern VecBand vec_band;

void vec_plot(int16_t x, int16_t y);
void vec_unplot(int16_t x, int16_t y);
void vec_plot_fast(int16_t x, int16_t y);
void vec_unplot_fast(int16_t x, int16_t y);
void vec_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void vec_unline(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void vec_clear();        // all bytes 0; the band is left alone
void vec_band_empty();   // mark the band empty

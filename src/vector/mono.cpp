// The mono frame buffer: one bit per pixel, the leftmost pixel of a byte in
// its most significant bit, a lit pixel a set bit.  Drawing never uses
// exclusive-or: objects are erased with the clear forms and drawn again with
// the set forms, and the band forms record the bytes that changed.

#include "vector/mono.h"

#include <cstring>

#include "config/debug.h"

uint8_t* vec_buffer = nullptr;
VecBand vec_band = {VEC_BAND_EMPTY, VEC_BAND_EMPTY, VEC_BAND_EMPTY, VEC_BAND_EMPTY};

static const uint8_t kMask[8] = {128, 64, 32, 16, 8, 4, 2, 1};

void vec_band_empty() {
    vec_band.first_col = vec_band.end_col = VEC_BAND_EMPTY;
    vec_band.first_row = vec_band.end_row = VEC_BAND_EMPTY;
}

// Grows the band to the byte at `offset`.  The band is kept in terms of the
// byte really touched, so a point past the right edge (which lands at the
// start of the next row) or left of it never widens the band beyond the 80
// columns of a row or its rows beyond the buffer.
static void band_extend(uint16_t offset) {
    uint16_t column = offset % VEC_ROW;
    uint16_t row = offset / VEC_ROW;
    if (vec_band.first_col == VEC_BAND_EMPTY) {
        vec_band.first_col = column;
        vec_band.end_col = column + 1;
        vec_band.first_row = row;
        vec_band.end_row = row + 1;
        return;
    }
    if (column < vec_band.first_col) vec_band.first_col = column;
    if (row < vec_band.first_row) vec_band.first_row = row;
    if (column >= vec_band.end_col) vec_band.end_col = column + 1;
    if (row >= vec_band.end_row) vec_band.end_row = row + 1;
}

// Byte offset of a band-form point: the column is x shifted as an unsigned
// value, the sum taken in 16 bits.  Returns false (after the debug line) when
// it falls outside the buffer.
static bool band_offset(int16_t x, int16_t y, uint16_t* offset) {
    uint16_t column = static_cast<uint16_t>(x) >> 3;
    uint16_t off = static_cast<uint16_t>(column + VEC_ROW * static_cast<uint16_t>(y));
    if (off >= VEC_BYTES || vec_buffer == nullptr) {
        dbg_printf("offscreen @ (%u, %u)", static_cast<unsigned>(static_cast<uint16_t>(x)),
                   static_cast<unsigned>(static_cast<uint16_t>(y)));
        return false;
    }
    *offset = off;
    return true;
}

void vec_plot(int16_t x, int16_t y) {
    uint16_t off;
    if (!band_offset(x, y, &off)) return;
    band_extend(off);
    vec_buffer[off] |= kMask[x & 7];
}

void vec_unplot(int16_t x, int16_t y) {
    uint16_t off;
    if (!band_offset(x, y, &off)) return;
    band_extend(off);
    vec_buffer[off] &= static_cast<uint8_t>(~kMask[x & 7]);
}

// The fast forms divide x as a signed value and drop an outside point
// silently.
static inline bool fast_offset(int16_t x, int16_t y, uint16_t* offset) {
    uint16_t off = static_cast<uint16_t>(x / 8 + VEC_ROW * y);
    if (off >= VEC_BYTES || vec_buffer == nullptr) return false;
    *offset = off;
    return true;
}

void vec_plot_fast(int16_t x, int16_t y) {
    uint16_t off;
    if (fast_offset(x, y, &off)) vec_buffer[off] |= kMask[x & 7];
}

void vec_unplot_fast(int16_t x, int16_t y) {
    uint16_t off;
    if (fast_offset(x, y, &off)) vec_buffer[off] &= static_cast<uint8_t>(~kMask[x & 7]);
}

static inline int sign_of(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Integer digital line, both ends included.  The end points go through the
// band form (that is what extends the band: their bounding box is the
// line's), every pixel through the fast form.  The error terms are kept in
// 32 bits so that far-apart end points cannot overflow them.
template <void (*Band)(int16_t, int16_t), void (*Fast)(int16_t, int16_t)>
static void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= 640 && x2 >= 640) ||
        (y1 >= 480 && y2 >= 480))
        return;
    int dx = x2 - x1, dy = y2 - y1;
    int ax = 2 * (dx < 0 ? -dx : dx), sx = sign_of(dx);
    int ay = 2 * (dy < 0 ? -dy : dy), sy = sign_of(dy);
    Band(x1, y1);
    Band(x2, y2);
    int x = x1, y = y1;
    if (ax > ay) {
        int d = ay - (ax >> 1);
        for (;;) {
            Fast(static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (x == x2) return;
            if (d >= 0) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    } else {
        int d = ax - (ay >> 1);
        for (;;) {
            Fast(static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (y == y2) return;
            if (d >= 0) {
                x += sx;
                d -= ay;
            }
            y += sy;
            d += ax;
        }
    }
}

void vec_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line<vec_plot, vec_plot_fast>(x1, y1, x2, y2);
}

void vec_unline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line<vec_unplot, vec_unplot_fast>(x1, y1, x2, y2);
}

void vec_clear() {
    if (vec_buffer != nullptr) std::memset(vec_buffer, 0, VEC_BYTES);
}

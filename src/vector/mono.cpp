// The mono frame buffer: one bit per pixel, the leftmost pixel of a byte in
// its most significant bit, a lit pixel a set bit.  Drawing never uses
// exclusive-or: objects are erased with the clear forms and drawn again with
// the set forms, and the band forms record the bytes that changed.

#include "vector/mono.h"

#include <cstddef>
#include <cstring>

#include "config/debug.h"

uint8_t* vec_buffer = nullptr;
VecBand vec_band = {VEC_BAND_EMPTY, VEC_BAND_EMPTY, VEC_BAND_EMPTY, VEC_BAND_EMPTY};

static const uint8_t kMask[8] = {128, 64, 32, 16, 8, 4, 2, 1};

void vec_band_empty() {
    vec_band.first_col = vec_band.end_col = VEC_BAND_EMPTY;
    vec_band.first_row = vec_band.end_row = VEC_BAND_EMPTY;
}

// Grows the band to the box of bytes from column col_lo of row row_lo to
// column col_hi of row row_hi (a line's ends, as the band forms would have
// it).
static inline void band_extend_box(uint16_t col_lo, uint16_t row_lo, uint16_t col_hi, uint16_t row_hi) {
    if (vec_band.first_col == VEC_BAND_EMPTY) {
        vec_band.first_col = col_lo;
        vec_band.end_col = col_hi + 1;
        vec_band.first_row = row_lo;
        vec_band.end_row = row_hi + 1;
        return;
    }
    if (col_lo < vec_band.first_col) vec_band.first_col = col_lo;
    if (row_lo < vec_band.first_row) vec_band.first_row = row_lo;
    if (col_hi >= vec_band.end_col) vec_band.end_col = col_hi + 1;
    if (row_hi >= vec_band.end_row) vec_band.end_row = row_hi + 1;
}

// Grows the band to the byte in `column` of `row`.
static inline void band_extend_at(uint16_t column, uint16_t row) { band_extend_box(column, row, column, row); }

// Grows the band to the byte at `offset`.  The band is kept in terms of the
// byte really touched, so a point past the right edge (which lands at the
// start of the next row) or left of it never widens the band beyond the 80
// columns of a row or its rows beyond the buffer.
static inline void band_extend(uint16_t offset) {
    band_extend_at(offset % VEC_ROW, offset / VEC_ROW);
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

// A point on the screen, whose byte needs no checks.
static inline bool on_screen(int16_t x, int16_t y) {
    return static_cast<uint16_t>(x) < 640 && static_cast<uint16_t>(y) < 480;
}

void vec_plot(int16_t x, int16_t y) {
    if (vec_buffer != nullptr && on_screen(x, y)) {
        band_extend_at(static_cast<uint16_t>(x >> 3), static_cast<uint16_t>(y));
        vec_buffer[y * VEC_ROW + (x >> 3)] |= kMask[x & 7];
        return;
    }
    uint16_t off;
    if (!band_offset(x, y, &off)) return;
    band_extend(off);
    vec_buffer[off] |= kMask[x & 7];
}

void vec_unplot(int16_t x, int16_t y) {
    if (vec_buffer != nullptr && on_screen(x, y)) {
        band_extend_at(static_cast<uint16_t>(x >> 3), static_cast<uint16_t>(y));
        vec_buffer[y * VEC_ROW + (x >> 3)] &= static_cast<uint8_t>(~kMask[x & 7]);
        return;
    }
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

template <bool Set>
static inline void put_bits(uint8_t* p, unsigned bits) {
    if (Set)
        *p |= static_cast<uint8_t>(bits);
    else
        *p &= static_cast<uint8_t>(~bits);
}

// The pixels of a line whose ends are both on the screen, so that every
// pixel between is too: a row pointer walks the buffer instead of each
// pixel's offset being worked out again, and the minor axis steps without a
// branch (which way the error term goes cannot be foreseen).  A line that
// runs more across than up or down (Across) steps x every pixel and a row
// where the error term says; one that runs more up or down the other way.
template <bool Set, bool Across>
static void screen_pixels(uint8_t* row, ptrdiff_t x, ptrdiff_t sx, int n, ptrdiff_t d, ptrdiff_t major, ptrdiff_t minor,
                          ptrdiff_t row_step) {
    // In the machine's word size throughout, so that nothing is widened a
    // pixel.
    for (;; --n) {
        put_bits<Set>(row + (x >> 3), kMask[x & 7]);
        if (n == 0) return;
        const ptrdiff_t step = -ptrdiff_t(d >= 0);  // all ones when the minor axis steps
        d += minor - (major & step);
        if (Across) {
            row += row_step & step;
            x += sx;
        } else {
            row += row_step;
            x += sx & step;
        }
    }
}

template <bool Set>
static void screen_line(int x1, int y1, int x2, int y2) {
    const int c1 = x1 >> 3, c2 = x2 >> 3;
    band_extend_box(static_cast<uint16_t>(c1 < c2 ? c1 : c2), static_cast<uint16_t>(y1 < y2 ? y1 : y2),
                    static_cast<uint16_t>(c1 < c2 ? c2 : c1), static_cast<uint16_t>(y1 < y2 ? y2 : y1));
    const int dx = x2 - x1, dy = y2 - y1;
    const int ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
    const ptrdiff_t row_step = dy < 0 ? -VEC_ROW : VEC_ROW;
    uint8_t* row = vec_buffer + y1 * VEC_ROW;
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    if (ax > ay)
        screen_pixels<Set, true>(row, x1, sx, ax >> 1, ay - (ax >> 1), ax, ay, row_step);
    else
        screen_pixels<Set, false>(row, x1, sx, ay >> 1, ax - (ay >> 1), ay, ax, row_step);
}

// Integer digital line, both ends included.  The end points go through the
// band form (that is what extends the band: their bounding box is the
// line's), every pixel through the fast form.  The error terms are kept in
// 32 bits so that far-apart end points cannot overflow them.
template <void (*Band)(int16_t, int16_t), void (*Fast)(int16_t, int16_t), bool Set>
static void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (on_screen(x1, y1) && on_screen(x2, y2) && vec_buffer != nullptr) {
        screen_line<Set>(x1, y1, x2, y2);
        return;
    }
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
    draw_line<vec_plot, vec_plot_fast, true>(x1, y1, x2, y2);
}

void vec_unline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line<vec_unplot, vec_unplot_fast, false>(x1, y1, x2, y2);
}

void vec_clear() {
    if (vec_buffer != nullptr) std::memset(vec_buffer, 0, VEC_BYTES);
}

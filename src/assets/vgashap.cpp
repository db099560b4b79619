// Bitmap shape operations.

#include "assets/vgashap.h"

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "svcs/target.h"

namespace {

// Low byte first, as vgashap_width and vgashap_height read it: 320 is stored as 0x40, 0x01.
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The block size of a shape as its words give it.
inline uint32_t block_size(const uint8_t* shape) {
    // Widened to 32 bits before multiplying.
    return uint32_t(vgashap_width(shape)) * vgashap_height(shape) + 4;
}

// Each pixel of `shape` at (x, y) of the draw target, through `fn(target
// byte, shape byte)`.  Pixels that would land outside the target are left
// out: nothing is written or read past its memory.
template <typename Byte, typename Fn>
void each_target_pixel(int16_t x, int16_t y, Byte* shape, Fn fn) {
    uint8_t* target = vgaprn_target_pixels();
    if (target == nullptr) return;
    const int tw = vgaprn_target_width, th = vgaprn_target_height;
    const int w = vgashap_width(shape), h = vgashap_height(shape);
    Byte* src = shape + 4;
    for (int i = 0; i < h; ++i) {
        const int ty = y + i;
        if (ty < 0 || ty >= th) continue;
        uint8_t* row = target + ty * tw;
        for (int j = 0; j < w; ++j) {
            const int tx = x + j;
            // The source index uses the full width, so clipped columns do not shift the rest of
            // the row.
            if (tx >= 0 && tx < tw) fn(row[tx], src[i * w + j]);
        }
    }
}

}  // namespace

// The result has 16 bits, so w * h may be at most 65531.
uint16_t vgashap_size(uint16_t w, uint16_t h) { return uint16_t(w * h + 4); }

// Gives a zeroed block as large as the shape's. Neither size words nor pixels are copied, so it
// reads as 0 x 0 until the caller fills it in, and the caller must free it.
uint8_t* vgashap_duplicate(const uint8_t* shape) {
    uint8_t* d = static_cast<uint8_t*>(farcalloc(1, block_size(shape)));
    if (d == nullptr) {
        svcs_clue("vgashap_duplicate");
        svcs_abort(10);
    }
    return d;
}

uint8_t* vgashap_copy(const uint8_t* shape) {
    const uint32_t size = block_size(shape);
    uint8_t* d = static_cast<uint8_t*>(farmalloc(size));
    if (d == nullptr) {
        svcs_clue("vgashap_copy");
        svcs_abort(10);
    }
    std::memcpy(d, shape, size);
    return d;
}

// The margins are pixels to cut from each side, negative ones counting as 0. Cutting 2, 1, 3, 1
// from a 10 x 8 shape leaves 5 x 6, so dst needs 34 bytes, and the first row is read from offset 4
// + 10 + 2 = 16.
void vgashap_trim(const uint8_t* src, uint8_t* dst, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right < 0) right = 0;
    if (bottom < 0) bottom = 0;
    const int w = vgashap_width(src), h = vgashap_height(src);
    const int nw = w - left - right, nh = h - top - bottom;
    if (nw <= 0 || nh <= 0) {
        static char clue[80];
        std::snprintf(clue, sizeof clue, "vgashap_trim: shape trimmed below 1 pixel: %u/%u", unsigned(uint16_t(nw)),
                      unsigned(uint16_t(nh)));
        svcs_clue_text = clue;
        kbd_getkey();
        svcs_abort(105);
    }
    put16(dst, uint16_t(nw));
    put16(dst + 2, uint16_t(nh));
    for (int row = 0; row < nh; ++row) std::memcpy(dst + 4 + row * nw, src + 4 + (top + row) * w + left, size_t(nw));
}

// Pixels of value 0 are transparent and are skipped before the map is used, so map[0] is never
// read; a map may still yield 0, which is written.
void vgashap_blit(uint8_t* dst, const uint8_t* src, int16_t x, int16_t y, const uint8_t* map) {
    const uint16_t dw = vgashap_width(dst), dh = vgashap_height(dst);
    const int w = vgashap_width(src), h = vgashap_height(src);
    for (int i = 0; i < h; ++i) {
        // As an unsigned word -3 becomes 65533, so one compare clips both the top and the bottom
        // edge.
        const uint16_t ty = uint16_t(y + i);
        if (ty >= dh) continue;
        for (int j = 0; j < w; ++j) {
            const uint8_t v = src[4 + i * w + j];
            const uint16_t tx = uint16_t(x + j);
            if (v == 0 || tx >= dw) continue;
            dst[4 + ty * dw + tx] = map != nullptr ? map[v] : v;
        }
    }
}

// Copies zero pixels too, unlike vgashap_drawt. The shape must not be null.
void vgashap_put(int16_t x, int16_t y, const uint8_t* shape) {
    each_target_pixel(x, y, shape, [](uint8_t& t, uint8_t s) { t = s; });
}

void vgashap_draw(int16_t x, int16_t y, const uint8_t* shape) {
    if (shape != nullptr) vgashap_put(x, y, shape);
}

void vgashap_drawt(int16_t x, int16_t y, const uint8_t* shape) {
    if (shape == nullptr) return;
    each_target_pixel(x, y, shape, [](uint8_t& t, uint8_t s) {
        if (s != 0) t = s;
    });
}

// Clears to 0 just the pixels vgashap_drawt would set; what was behind them is not brought back.
void vgashap_erase(int16_t x, int16_t y, const uint8_t* shape) {
    if (shape == nullptr) return;
    each_target_pixel(x, y, shape, [](uint8_t& t, uint8_t s) {
        if (s != 0) t = 0;
    });
}

// dst needs w * h + 4 bytes. The size words go in first because each_target_pixel reads them from
// dst, and the clearing leaves 0 for pixels off the target: with x = -2 the first two columns stay
// 0.
void vgashap_grab(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t* dst) {
    put16(dst, w);
    put16(dst + 2, h);
    std::memset(dst + 4, 0, size_t(w) * h);
    each_target_pixel(x, y, dst, [](uint8_t& t, uint8_t& s) { s = t; });
}

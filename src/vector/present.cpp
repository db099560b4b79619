// Presenting: the dirty band of the mono frame buffer goes to the planes of
// mode 12h, each byte written with the map mask set to its cell's colour
// (the whole band in one call).  The mode set left every plane clear, so the planes outside
// a cell's colour stay 0 and each pixel shows the cell's colour or black.

#include "vector/present.h"

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "vector/mono.h"
#include "world/units.h"

uint8_t* vec_colour_map = nullptr;

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint8_t kMapMask = 2;
constexpr uint16_t kVideoSegment = 0xA000;

void vec_present() {
    if (vec_band.first_col != VEC_BAND_EMPTY && vec_buffer != nullptr) {
        uint16_t end_row = vec_band.end_row > 480 ? 480 : vec_band.end_row;
        uint16_t end_col = vec_band.end_col > VEC_ROW ? VEC_ROW : vec_band.end_col;
        if (vec_band.first_row < end_row && vec_band.first_col < end_col) {
            const uint16_t top = static_cast<uint16_t>(VEC_ROW * vec_band.first_row + vec_band.first_col);
            const uint16_t width = static_cast<uint16_t>(end_col - vec_band.first_col);
            const uint16_t rows = static_cast<uint16_t>(end_row - vec_band.first_row);
            if (vec_colour_map != nullptr) {
                pokeb_masked(top, VEC_ROW, vec_buffer + top, vec_colour_map + top, width, rows);
            } else {
                outportb(kSequencerIndex, kMapMask);
                outportb(kSequencerData, 15);
                pokeb_rect(kVideoSegment, top, VEC_ROW, vec_buffer + top, VEC_ROW, width, rows);
            }
        }
    }
    vec_band_empty();
}

void vec_present_all() {
    vec_band.first_col = 0;
    vec_band.end_col = VEC_ROW;
    vec_band.first_row = 0;
    vec_band.end_row = 480;
    vec_present();
}

void vec_flush() {
    if (vec_band.first_col == VEC_BAND_EMPTY) return;
    vec_present();
    wrap_flag = 0;
}

// The map file is the 38400 bytes of the map, 80 to a row, no header.  A
// short file fills what it holds; the rest stays white.
void vec_colour_map_load() {
    if (vec_colour_map == nullptr) return;
    std::memset(vec_colour_map, 15, VEC_BYTES);
    std::FILE* f = dos_fopen("ksncolor.xxx", "rb");
    if (f == nullptr) return;
    size_t got = std::fread(vec_colour_map, VEC_ROW, 480, f);
    (void)got;
    std::fclose(f);
}

// Presenting: the dirty band of the mono frame buffer goes to the planes of
// mode 12h, each byte written with the map mask set to its cell's colour (a
// run of cells of one colour in one call).  The mode set left every plane clear, so the planes outside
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

namespace {

// The end of the run of `colour` in `row` that starts at `c` (at most
// `end`), eight cells at a time.
uint16_t run_end(const uint8_t* row, uint16_t c, uint16_t end, uint8_t colour) {
    const uint64_t all = 0x0101010101010101ull * colour;
    while (c + 8 <= end) {
        uint64_t cells;
        std::memcpy(&cells, row + c, 8);
        const uint64_t differ = cells ^ all;
        if (differ != 0) return static_cast<uint16_t>(c + __builtin_ctzll(differ) / 8);
        c = static_cast<uint16_t>(c + 8);
    }
    while (c < end && row[c] == colour) ++c;
    return c;
}

}  // namespace

void vec_present() {
    if (vec_band.first_col != VEC_BAND_EMPTY && vec_buffer != nullptr) {
        uint16_t end_row = vec_band.end_row > 480 ? 480 : vec_band.end_row;
        uint16_t end_col = vec_band.end_col > VEC_ROW ? VEC_ROW : vec_band.end_col;
        bool first = true;
        uint8_t last = 0;
        // A band of one colour (most are) goes up in one call.
        if (vec_band.first_row < end_row && vec_band.first_col < end_col) {
            const uint16_t top = static_cast<uint16_t>(VEC_ROW * vec_band.first_row + vec_band.first_col);
            const uint8_t colour = vec_colour_map != nullptr ? vec_colour_map[top] : 15;
            bool one_colour = true;
            for (uint16_t r = vec_band.first_row; r < end_row && one_colour && vec_colour_map != nullptr; ++r)
                one_colour = run_end(vec_colour_map + VEC_ROW * r, vec_band.first_col, end_col, colour) == end_col;
            if (one_colour) {
                outportb(kSequencerIndex, kMapMask);
                outportb(kSequencerData, colour);
                pokeb_rect(kVideoSegment, top, VEC_ROW, vec_buffer + top, VEC_ROW,
                           static_cast<uint16_t>(end_col - vec_band.first_col),
                           static_cast<uint16_t>(end_row - vec_band.first_row));
                vec_band_empty();
                return;
            }
        }
        for (uint16_t r = vec_band.first_row; r < end_row; ++r) {
            // Each run of cells of one colour goes up in one call, after the
            // map mask is set to that colour.
            uint16_t c = vec_band.first_col;
            while (c < end_col) {
                const uint16_t off = static_cast<uint16_t>(VEC_ROW * r + c);
                const uint8_t colour = vec_colour_map != nullptr ? vec_colour_map[off] : 15;
                uint16_t end = static_cast<uint16_t>(c + 1);
                if (vec_colour_map == nullptr) {
                    end = end_col;
                } else {
                    end = run_end(vec_colour_map + VEC_ROW * r, c, end_col, colour);
                }
                if (first || colour != last) {
                    outportb(kSequencerIndex, kMapMask);
                    outportb(kSequencerData, colour);
                    last = colour;
                    first = false;
                }
                pokeb_run(kVideoSegment, off, vec_buffer + off, static_cast<uint16_t>(end - c));
                c = end;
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

// A fresh machine in the 256-colour mode with the text state at power-on,
// and the built-in font's glyphs as rows of bits, for comparing what the
// painter drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "world/random.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vgaprn/font.h"
#include "vgaprn/text.h"

namespace vgaprn_test {

// The glyphs of codes 32..127, eight rows of six bits each (bit 5 leftmost),
// four glyphs a line.
inline const char* const kGlyphHex[24] = {
    "0000000000000000 0808080800000800 1414140000000000 14143E143E141400",  // 32..35
    "081E281C0A3C0800 3032040810260600 1028102A24261800 0408100000000000",  // 36..39
    "0408101010080400 1008040404081000 082A1C081C2A0800 0008083E08080000",  // 40..43
    "0000000000080810 0000003E00000000 0000000000181800 0000020408102000",  // 44..47
    "1C22262A32221C00 0818280808083E00 1C22020418203E00 1C22020C02221C00",  // 48..51
    "040C14243E040400 3E20380402043800 0C10203C22221C00 3E22040808080800",  // 52..55
    "1C22221C22221C00 1C22221E02041800 0000080000080000 0000080000080810",  // 56..59
    "060C1830180C0600 00003E003E000000 30180C060C183000 1C22020408000800",  // 60..63
    "1C22021A2A2A1C00 081422223E222200 3C12121C12123C00 0C12202020120C00",  // 64..67
    "3814121212143800 3E20203C20203E00 3E20203C20202000 1C22202E22221C00",  // 68..71
    "2222223E22222200 1C08080808081C00 0E04040424241800 2224283028242200",  // 72..75
    "2020202020203E00 22362A2A22222200 2232322A26262200 1C22222222221C00",  // 76..79
    "3C22223C20202000 1C2222222A241A00 3C22223C28242200 1C22201C02221C00",  // 80..83
    "3E08080808080800 2222222222221C00 2222222214140800 2222222A2A362200",  // 84..87
    "2222140814222200 2222221C08080800 3E02040810203E00 1C10101010101C00",  // 88..91
    "0000201008040200 1C04040404041C00 0814220000000000 0000000000003E00",  // 92..95
    "1008040000000000 00001C021E221E00 20202C3222322C00 00001C2220221C00",  // 96..99
    "02021A2622261A00 00001C223E201C00 040A083E08080800 00001A26261A021C",  // 100..103
    "20203C2222222200 0800180808081C00 04000C0404042418 1010121418141200",  // 104..107
    "1808080808081C00 0000342A2A2A2A00 00002C3222222200 00001C2222221C00",  // 108..111
    "00002C32322C2020 00001A26261A0202 00002C3220202000 00001E203C023C00",  // 112..115
    "10103C1010120C00 0000242424241A00 0000222222140800 0000222A2A2A1400",  // 116..119
    "0000221408142200 00002222261A021C 00003E0408103E00 0608081008080600",  // 120..123
    "0808080008080800 3008080408083000 102A040000000000 081422223E000000",  // 124..127
};

// Row `row` of the glyph of `code`, as six bits.
inline unsigned glyph_row(int code, int row) {
    const int i = code - 32;
    const char* line = kGlyphHex[i / 4];
    const char* g = line + (i % 4) * 17 + row * 2;
    char hex[3] = {g[0], g[1], 0};
    return unsigned(std::strtoul(hex, nullptr, 16));
}

inline void set_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

class Screen : public ::testing::Test {
protected:
    uint8_t* s = nullptr;

    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        kbd_reset_state();
        tick_reset_state();
        vgaprn_reset_state();
        set_mode(0x13);
        s = video_memory(0xA000);
        ASSERT_NE(s, nullptr);
        random_seed(1234);
    }

    uint8_t px(int x, int y) const { return s[y * 320 + x]; }
    // Whether the w x h block at (x, y) is all one colour.
    bool all(int x, int y, int w, int h, uint8_t colour) const {
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                if (px(x + j, y + i) != colour) return false;
        return true;
    }
    // The glyph of `code` at (x, y) in colour fg on bg, each glyph pixel a
    // block of xs x ys; an empty string when it matches, else the first
    // difference.
    std::string glyph_at(int code, int x, int y, uint8_t fg, uint8_t bg, int xs = 1, int ys = 1) const {
        for (int row = 0; row < 8 * ys; ++row)
            for (int col = 0; col < 6 * xs; ++col) {
                const bool on = (glyph_row(code, row / ys) >> (5 - col / xs)) & 1;
                const uint8_t want = on ? fg : bg;
                if (px(x + col, y + row) != want)
                    return "code " + std::to_string(code) + " pixel (" + std::to_string(col) + ", " +
                           std::to_string(row) + ") is " + std::to_string(px(x + col, y + row)) +
                           ", expected " + std::to_string(want);
            }
        return "";
    }
};

}  // namespace vgaprn_test

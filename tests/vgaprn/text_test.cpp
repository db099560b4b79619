// The glyph painter, strings with control characters and escapes, cells,
// shadowed text and the state stack, on the real machine's 256-colour screen.
#include <set>
#include <string>
#include <vector>

#include "vgaprn_fixture.h"

using vgaprn_test::glyph_row;
using vgaprn_test::Screen;

namespace {

// A small kind-1 font of 3 x 2 glyphs for the codes 65..66 ("A", "B"), with
// a secondary pixel and a pixel of another character.
struct SmallFont {
    char marker[2] = ".";
    char w[2] = "3", h[2] = "2", first[3] = "65", count[2] = "2", options[2] = "";
    char name[6] = "small", e7[1] = "", e8[1] = "", e9[1] = "";
    char a[7] = "* .  *";   // row 0: set, blank, secondary; row 1: blank, blank, set
    char b[7] = "x*****";   // an "x": set when opaque, nothing when transparent
    char* table[12] = {marker, w, h, first, count, options, name, e7, e8, e9, a, b};
};

}  // namespace

TEST_F(Screen, BuiltInFontDrawsEveryCharacterAsItsTable) {
    vgaprn_font_builtin();
    vgaprn_opaque = 1;
    vgaprn_fg = 15;
    vgaprn_bg = 1;
    for (int code = 32; code < 128; ++code) {
        vgaprn_x = uint16_t(((code - 32) % 16) * 6);
        vgaprn_y = uint16_t(((code - 32) / 16) * 8);
        EXPECT_EQ(vgaprn_putc(int16_t(code)), 6);
    }
    for (int code = 32; code < 128; ++code) {
        const int x = ((code - 32) % 16) * 6, y = ((code - 32) / 16) * 8;
        EXPECT_EQ(glyph_at(code, x, y, 15, 1), "");
    }
    // Transparent, scaled 2 x 3: the background stays and each pixel is a block.
    std::memset(s, 9, 64000);
    vgaprn_opaque = 0;
    vgaprn_scale(2, 3);
    vgaprn_x = 100;
    vgaprn_y = 50;
    EXPECT_EQ(vgaprn_putc('K'), 12);
    EXPECT_EQ(vgaprn_x, 112);
    EXPECT_EQ(glyph_at('K', 100, 50, 15, 9, 2, 3), "");
}

TEST_F(Screen, SelectingAFontPreparesItOnceAndResetsTheColours) {
    SmallFont f;
    vgaprn_font_text(f.table);
    EXPECT_EQ(vgaprn_xscale, 1);
    EXPECT_EQ(vgaprn_cell_width, 3);
    EXPECT_EQ(vgaprn_first, 65);
    EXPECT_EQ(f.marker[0], 'I');
    const char prepared[6] = {1, 0, 2, 0, 0, 1};
    EXPECT_EQ(std::memcmp(f.a, prepared, 6), 0);
    vgaprn_fg = 3;
    vgaprn_bg = 4;
    vgaprn_shade = 5;
    vgaprn_opaque = 1;
    vgaprn_scale(2, 2);
    vgaprn_font_text(f.table);  // the glyphs are not prepared again
    EXPECT_EQ(std::memcmp(f.a, prepared, 6), 0);
    EXPECT_EQ(vgaprn_fg, 15);
    EXPECT_EQ(vgaprn_bg, 0);
    EXPECT_EQ(vgaprn_shade, 8);
    EXPECT_EQ(vgaprn_opaque, 0);
    EXPECT_EQ(vgaprn_xscale, 2);  // the scale is kept once set
    vgaprn_font_text(nullptr);
    EXPECT_EQ(vgaprn_textfont, f.table);
}

TEST_F(Screen, PainterModes) {
    SmallFont f;
    vgaprn_font_text(f.table);
    struct Case {
        const char* name;
        uint8_t opaque;
        char c;
        uint8_t want[6];  // the 3 x 2 block at (10, 10) on a background of 9
    };
    const Case cases[] = {
        {"transparent: set and secondary pixels only", 0, 'A', {15, 9, 8, 9, 9, 15}},
        {"opaque: every non-zero byte is set", 1, 'A', {15, 4, 15, 4, 4, 15}},
        {"transparent: other bytes draw nothing", 0, 'B', {9, 15, 15, 15, 15, 15}},
        {"opaque: other bytes are set", 1, 'B', {15, 15, 15, 15, 15, 15}},
    };
    for (const Case& c : cases) {
        std::memset(s, 9, 64000);
        vgaprn_x = 10;
        vgaprn_y = 10;
        vgaprn_opaque = c.opaque;
        vgaprn_bg = 4;
        EXPECT_EQ(vgaprn_putc(c.c), 3) << c.name;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(px(10 + i % 3, 10 + i / 3), c.want[i]) << c.name << " pixel " << i;
        EXPECT_TRUE(all(13, 10, 5, 2, 9)) << c.name;
    }
    // Lower case and characters outside the font draw nothing and do not move.
    std::memset(s, 9, 64000);
    vgaprn_x = 10;
    for (char c : {'a', 'C', '@'}) EXPECT_EQ(vgaprn_putc(c), 0);
    EXPECT_EQ(vgaprn_x, 10);
    EXPECT_TRUE(all(0, 0, 320, 200, 9));
    // With the upper-case option a lower-case letter draws its capital.
    f.options[0] = 'U';
    vgaprn_font_text(f.table);
    vgaprn_x = 10;
    EXPECT_EQ(vgaprn_putc('a'), 3);
    EXPECT_EQ(px(10, 10), 15);
}

TEST_F(Screen, RandomForegroundGivesEachGlyphItsOwnColourInTheRange) {
    vgaprn_font_builtin();
    vgaprn_fg = -1;
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        vgaprn_x = uint16_t(i * 6);
        vgaprn_y = 0;
        vgaprn_putc('W');
        // 'W' has its top-left pixel set.
        seen.insert(px(i * 6, 0));
    }
    EXPECT_EQ(seen, (std::set<int>{7, 8}));
    vgaprn_rand_lo = 20;
    vgaprn_rand_hi = 10;  // an empty range counts as one colour
    vgaprn_x = 0;
    vgaprn_y = 20;
    vgaprn_putc('W');
    EXPECT_EQ(px(0, 20), 20);
}

TEST_F(Screen, ControlCharactersAndEscapes) {
    vgaprn_font_builtin();
    vgaprn_scale(2, 3);
    // A new line and a carriage return both go to column 0, one scaled line down.
    vgaprn_x = 30;
    vgaprn_puts("\n");
    EXPECT_EQ(vgaprn_x, 0);
    EXPECT_EQ(vgaprn_y, 24);
    vgaprn_x = 30;
    vgaprn_puts("\r");
    EXPECT_EQ(vgaprn_x, 0);
    EXPECT_EQ(vgaprn_y, 48);
    // A backspace at column 0 does nothing; elsewhere it moves back a scaled
    // cell and, transparent, leaves the pixels.
    vgaprn_scale(1, 1);
    vgaprn_y = 0;
    vgaprn_puts("\b");
    EXPECT_EQ(vgaprn_x, 0);
    vgaprn_puts("H\b");
    EXPECT_EQ(vgaprn_x, 0);
    EXPECT_EQ(glyph_at('H', 0, 0, 15, 0), "");
    // Opaque, the blank that it paints wipes the cell.
    vgaprn_opaque = 1;
    vgaprn_puts("H\b");
    EXPECT_TRUE(all(0, 0, 6, 8, 0));
    vgaprn_opaque = 0;

    // "A", escape 1 with 12, "B": B in colour 12.
    vgaprn_x = 0;
    vgaprn_y = 20;
    vgaprn_puts("A\x01\x0c" "B");
    EXPECT_EQ(glyph_at('A', 0, 20, 15, 0), "");
    EXPECT_EQ(glyph_at('B', 6, 20, 12, 0), "");
    EXPECT_EQ(vgaprn_fg, 12);
    // Escape 2 and 3: an opaque background.
    vgaprn_puts("\x02\x05\x03\x01" "C");
    EXPECT_EQ(glyph_at('C', 12, 20, 12, 5), "");
    vgaprn_opaque = 0;
    // Escape 4 places the cursor by cells: column 5, row 12.
    vgaprn_puts("\x04\x05\x0c");
    EXPECT_EQ(vgaprn_x, 30);
    EXPECT_EQ(vgaprn_y, 96);
    // A byte of 128 or more is not drawn and swallows the next byte.
    std::memset(s, 0, 64000);
    vgaprn_x = 0;
    vgaprn_y = 0;
    vgaprn_fg = 15;
    vgaprn_puts("\xc8XY");
    EXPECT_EQ(vgaprn_x, 6);
    EXPECT_EQ(glyph_at('Y', 0, 0, 15, 0), "");
    // The memory of the last byte lasts from one string to the next.
    vgaprn_puts("\x01");
    vgaprn_puts("\x09Z");
    EXPECT_EQ(vgaprn_fg, 9);
    // With escapes off every byte is a character.
    vgaprn_escapes = 0;
    vgaprn_x = 0;
    vgaprn_puts("\x01" "A\n");
    EXPECT_EQ(vgaprn_x, 6);
    EXPECT_EQ(vgaprn_y, 0);
}

TEST_F(Screen, TextLengthCountsWhatDraws) {
    struct Case {
        const char* text;
        int16_t with, without;
    } const cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"A\x01\x0c" "B", 2, 4},
        {"\x02\x05\x03\x01" "C", 1, 5},
        {"\x04\x05\x06xy", 2, 5},
        {"\x05x", 2, 2},
        {"ab\x01", 2, 3},  // an escape at the end counts nothing and reads no further
        {"ab\x04\x07", 2, 4},
    };
    for (const auto& c : cases) {
        vgaprn_escapes = 1;
        EXPECT_EQ(vgaprn_textlen(c.text), c.with) << testing::PrintToString(c.text);
        vgaprn_escapes = 0;
        EXPECT_EQ(vgaprn_textlen(c.text), c.without) << testing::PrintToString(c.text);
    }
}

TEST_F(Screen, CellsAndFormattedOutput) {
    vgaprn_font_builtin();
    struct Case {
        int16_t col, row;
        uint16_t x, y;
    } const cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {-3, 2, 0, 8}, {5, 12, 24, 88}};
    for (const auto& c : cases) {
        vgaprn_scale(3, 3);  // the scale does not count
        EXPECT_EQ(vgaprn_gotoxy(c.col, c.row), c.y);
        EXPECT_EQ(vgaprn_x, c.x);
        EXPECT_EQ(vgaprn_y, c.y);
    }
    vgaprn_scale(1, 1);
    vgaprn_gotoxy(1, 1);
    vgaprn_printf("%d-%s", 42, "ok");
    EXPECT_EQ(vgaprn_x, 30);
    EXPECT_EQ(glyph_at('4', 0, 0, 15, 0), "");
    EXPECT_EQ(glyph_at('k', 24, 0, 15, 0), "");
    // A text of more than 255 characters is cut to 255.
    std::string longer(300, '.');
    vgaprn_x = 0;
    vgaprn_escapes = 0;
    vgaprn_printf("%s", longer.c_str());
    EXPECT_EQ(vgaprn_x, uint16_t(255 * 6));
}

TEST_F(Screen, ClearFillsTheScreenAndHomesTheCursor) {
    int polls = 0;
    static int* counter;
    counter = &polls;
    kbd_hook_add([] { ++*counter; });
    vgaprn_x = 50;
    vgaprn_y = 60;
    vgaprn_cls(4);
    EXPECT_TRUE(all(0, 0, 320, 200, 4));
    EXPECT_EQ(vgaprn_x, 0);
    EXPECT_EQ(vgaprn_y, 0);
    EXPECT_EQ(vgaprn_bg, 4);
    EXPECT_EQ(polls, 10);
}

TEST_F(Screen, ShadowedTextHasABlackShadowOnePixelDownAndRight) {
    vgaprn_font_builtin();
    vgaprn_cls(4);
    vgaprn_shadowed();
    vgaprn_x = 10;
    vgaprn_y = 10;
    EXPECT_EQ(vgaprn_putc('I'), 6);
    EXPECT_EQ(vgaprn_x, 16);
    EXPECT_EQ(vgaprn_opaque, 0);
    // Each glyph pixel is white; a pixel below-right of one that is not a
    // glyph pixel itself is the shadow; everything else keeps the background.
    auto on = [](int col, int row) {
        return col >= 0 && col < 6 && row >= 0 && row < 8 && ((glyph_row('I', row) >> (5 - col)) & 1);
    };
    for (int row = -1; row < 10; ++row)
        for (int col = -1; col < 8; ++col) {
            const uint8_t want = on(col, row) ? 15 : on(col - 1, row - 1) ? 0 : 4;
            EXPECT_EQ(px(10 + col, 10 + row), want) << col << "," << row;
        }
    // An opaque setting survives the shadowed painter.
    vgaprn_opaque = 1;
    vgaprn_putc('I');
    EXPECT_EQ(vgaprn_opaque, 1);
    vgaprn_plain();
    EXPECT_EQ(vgaprn_painter, vgaprn_paint_plain);
    // No painter at all paints plain.
    vgaprn_painter = nullptr;
    vgaprn_opaque = 0;
    vgaprn_x = 40;
    EXPECT_EQ(vgaprn_putc('I'), 6);
    EXPECT_EQ(vgaprn_puts("I"), 'I');
    EXPECT_EQ(vgaprn_x, 52);
}

TEST_F(Screen, StateStackSavesAndRestoresWhatADialogChanges) {
    SmallFont f;
    vgaprn_font_builtin();
    vgaprn_x = 11;
    vgaprn_y = 22;
    vgaprn_fg = 3;
    vgaprn_bg = 4;
    vgaprn_shade = 5;
    vgaprn_opaque = 1;
    vgaprn_scale(2, 3);
    vgaprn_rand_lo = 1;
    vgaprn_rand_hi = 6;
    vgaprn_shadowed();
    vgaprn_push();

    vgaprn_font_text(f.table);
    vgaprn_x = 0;
    vgaprn_fg = 9;
    vgaprn_scale(1, 1);
    vgaprn_plain();
    vgaprn_escapes = 0;
    vgaprn_push();
    vgaprn_fg = 10;
    vgaprn_pop();
    EXPECT_EQ(vgaprn_fg, 9);
    EXPECT_EQ(vgaprn_textfont, f.table);

    vgaprn_pop();
    EXPECT_EQ(vgaprn_textfont, vgaprn_font6x8);
    EXPECT_EQ(vgaprn_cell_width, 6);
    EXPECT_EQ(vgaprn_first, 32);
    EXPECT_EQ(vgaprn_x, 11);
    EXPECT_EQ(vgaprn_y, 22);
    EXPECT_EQ(vgaprn_fg, 3);
    EXPECT_EQ(vgaprn_bg, 4);
    EXPECT_EQ(vgaprn_shade, 5);
    EXPECT_EQ(vgaprn_opaque, 1);
    EXPECT_EQ(vgaprn_xscale, 2);
    EXPECT_EQ(vgaprn_yscale, 3);
    EXPECT_EQ(vgaprn_rand_lo, 1);
    EXPECT_EQ(vgaprn_rand_hi, 6);
    EXPECT_EQ(vgaprn_escapes, 1);
    EXPECT_EQ(vgaprn_painter, vgaprn_paint_shadowed);

    // Popping an empty stack changes nothing.
    vgaprn_fg = 7;
    vgaprn_pop();
    EXPECT_EQ(vgaprn_fg, 7);
    EXPECT_EQ(vgaprn_x, 11);

    // A sixth push takes the fifth slot's place: five pops give back the
    // first four states and the sixth.
    for (int i = 1; i <= 6; ++i) {
        vgaprn_fg = int16_t(i);
        vgaprn_push();
    }
    std::vector<int> popped;
    for (int i = 0; i < 6; ++i) {
        vgaprn_fg = 99;
        vgaprn_pop();
        popped.push_back(vgaprn_fg);
    }
    EXPECT_EQ(popped, (std::vector<int>{6, 4, 3, 2, 1, 99}));
}

TEST_F(Screen, DrawingNeverWritesPastTheTarget) {
    // A small target with a guard band after it: glyphs at and past its
    // edges are cut off at the edges.
    std::vector<uint8_t> buffer(20 * 10 + 64, 0xAA);
    vgaprn_target = buffer.data();
    vgaprn_target_width = 20;
    vgaprn_target_height = 10;
    vgaprn_font_builtin();
    vgaprn_opaque = 1;
    vgaprn_scale(3, 3);
    for (uint16_t pos : {uint16_t(15), uint16_t(19), uint16_t(40), uint16_t(65000)}) {
        vgaprn_x = pos;
        vgaprn_y = uint16_t(pos % 10);
        vgaprn_putc('M');
    }
    vgaprn_scale(1, 1);
    vgaprn_x = 17;
    vgaprn_y = 7;
    vgaprn_putc('M');
    for (size_t i = 200; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << i;
    EXPECT_EQ(buffer[7 * 20 + 17], 15);  // the part inside is drawn
}

// The blinking cursor and the one-line editor, fed from a queue of keys.
#include <deque>
#include <string>
#include <vector>

#include "vgaprn_fixture.h"

using vgaprn_test::Screen;

namespace {

std::deque<int16_t> keys;
int16_t waiting() { return keys.empty() ? 0 : 1; }
int16_t read_key() {
    const int16_t k = keys.front();
    keys.pop_front();
    return k;
}

// What the screen showed at each poll of the blink, and when it ends.
std::vector<uint8_t> shown;
int polls_left = 0;
uint8_t* screen_pixels = nullptr;
int16_t watching_poll() {
    shown.push_back(screen_pixels[0]);
    return --polls_left == 0 ? 13 : 0;
}

}  // namespace

TEST_F(Screen, BlinkShowsOneNormalTickThenFourInvertedAndTwoNormal) {
    vgaprn_font_builtin();
    vgaprn_cls(3);
    vgaprn_fg = 14;
    vgaprn_bg = 3;
    const uint8_t map[16] = {5, 6, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::memcpy(vgaprn_colormap, map, 16);
    screen_pixels = s;
    shown.clear();
    polls_left = 14;
    const uint16_t t0 = tick_now();
    EXPECT_EQ(vgaprn_blink(0, 4, 2, watching_poll), 13);
    // A block cursor: solid in the foreground while normal, the saved cell
    // while inverted.  Each poll sees what the round before it drew.
    const std::vector<uint8_t> want = {3, 14, 3, 3, 3, 3, 14, 14, 3, 3, 3, 3, 14, 14};
    EXPECT_EQ(shown, want);
    // Thirteen rounds wait a tick each (the first may find its tick already there).
    const uint16_t ticks = uint16_t(tick_now() - t0);
    EXPECT_GE(ticks, 12);
    EXPECT_LE(ticks, 13);
    // It ends in the normal phase and puts the state back.
    EXPECT_TRUE(all(0, 0, 6, 8, 14));
    EXPECT_EQ(vgaprn_fg, 14);
    EXPECT_EQ(vgaprn_bg, 3);
    EXPECT_EQ(vgaprn_opaque, 0);
    EXPECT_EQ(std::memcmp(vgaprn_colormap, map, 16), 0);
    EXPECT_EQ(vgaprn_x, 0);

    // A character cursor: the glyph in inverted colours, then normal again.
    shown.clear();
    polls_left = 3;
    vgaprn_x = 0;
    EXPECT_EQ(vgaprn_blink(' ', 4, 2, watching_poll), 13);
    EXPECT_EQ(shown, (std::vector<uint8_t>{14, 3, 14}));
    EXPECT_TRUE(all(0, 0, 6, 8, 3));  // a blank in the normal colours: background
}

TEST_F(Screen, BlockCursorCoversAWholeLargeCell) {
    // A shape font with a cell larger than any glyph of the built-in font:
    // the block cursor is the whole cell, and its far corner blinks too.
    vgaprn_shapefont big{};
    big.loaded = 1;
    big.cell_width = 80;
    big.cell_height = 70;
    big.count = 1;
    big.first = 32;
    vgaprn_font_shapes(&big, nullptr);
    vgaprn_cls(3);
    vgaprn_fg = 14;
    vgaprn_x = 100;
    vgaprn_y = 20;
    screen_pixels = s + (20 + 69) * 320 + 100 + 79;
    shown.clear();
    polls_left = 3;
    EXPECT_EQ(vgaprn_blink(0, 4, 2, watching_poll), 13);
    EXPECT_EQ(shown, (std::vector<uint8_t>{3, 14, 3}));
    EXPECT_TRUE(all(100, 20, 80, 70, 14));
    EXPECT_EQ(px(180, 20), 3);
    EXPECT_EQ(px(100, 90), 3);
}

TEST_F(Screen, LineEditorKeys) {
    struct Case {
        const char* name;
        const char* start;
        int16_t length;
        uint16_t flags;
        std::vector<int16_t> keys;
        const char* text;
        int16_t result;
    };
    const uint16_t all = 0x00FF;
    const Case cases[] = {
        {"typing inserts at the cursor", "", 30, all, {'a', 'b', 'c', 13}, "abc", 13},
        {"cursor starts at the start without 1000h", "xy", 30, all, {'a', 13}, "axy", 13},
        {"cursor starts at the end with 1000h", "xy", 30, all | 0x1000, {'a', 13}, "xya", 13},
        {"backspace deletes before the cursor", "abc", 30, all | 0x1000, {8, 8, 'z', 13}, "az", 13},
        {"backspace at the start does nothing", "abc", 30, all, {8, 13}, "abc", 13},
        {"delete removes the character at the cursor", "abc", 30, all, {339, 339, 13}, "c", 13},
        {"home, end, left and right move", "abcd", 30, all,
         {335, 331, 'X', 327, 333, 'Y', 13}, "aYbcXd", 13},
        {"right stops at the end of the text", "ab", 30, all, {333, 333, 333, 'c', 13}, "abc", 13},
        {"insert toggles overwrite", "abc", 30, all, {338, 'X', 'Y', 338, 'Z', 13}, "XYZc", 13},
        {"overwrite mode from 4000h", "abc", 30, all | 0x4000, {'X', 13}, "Xbc", 13},
        {"overwrite at the end appends", "ab", 30, all | 0x5000, {'c', 13}, "abc", 13},
        {"esc ends with 27", "ab", 30, all, {'q', 27}, "qab", 27},
        {"F1 ends as Enter does", "", 30, all, {'a', 315, 'b'}, "a", 13},
        {"F10, up, page up, down and page down end as Enter", "", 30, all, {324}, "", 13},
        {"up ends", "", 30, all, {328}, "", 13},
        {"page up ends", "", 30, all, {329}, "", 13},
        {"down ends", "", 30, all, {336}, "", 13},
        {"page down ends", "", 30, all, {337}, "", 13},
        {"a full field ignores typing", "", 3, all, {'a', 'b', 'c', 'd', 13}, "abc", 13},
        {"a full field in insert mode cuts the end", "abc", 3, all, {'X', 13}, "Xab", 13},
        {"a full field ends the edit under 0800h", "", 3, all | 0x0800, {'a', 'b', 'c', 'd', 'e'}, "abc", 'd'},
        {"a blank is accepted under 0008h", "", 30, 0x0008, {' ', 'a', '1', '-', 13}, " ", 13},
        {"a blank is an other character without 0008h", "", 30, 0x0004, {' ', 'a', '-', 13}, " -", 13},
        {"letters only", "", 30, 0x0001, {'a', '1', '.', 'B', 13}, "aB", 13},
        {"digits only", "", 30, 0x0002, {'a', '1', '.', '2', 13}, "12", 13},
        {"letters to upper case", "", 30, 0x0101, {'a', 'B', 13}, "AB", 13},
        {"letters to lower case", "", 30, 0x0201, {'a', 'B', 13}, "ab", 13},
        {"non-printing keys are ignored", "", 30, all, {1, 127, 200, 400, 'x', 13}, "x", 13},
        {"a first accepted key replaces the text under 2000h", "old", 30, all | 0x2000, {'n', 'e', 13}, "ne", 13},
        {"a first key that moves keeps the text under 2000h", "old", 30, all | 0x2000, {333, 'n', 13}, "onld", 13},
        {"hidden text edits the same", "", 30, all | 0x0400, {'p', 'w', 13}, "pw", 13},
        {"an overlong start is cut to the field", "abcdef", 4, all, {13}, "abcd", 13},
    };
    for (const Case& c : cases) {
        vgaprn_reset_state();
        vgaprn_font_builtin();
        keys.assign(c.keys.begin(), c.keys.end());
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.start);
        vgaprn_x = 12;
        vgaprn_y = 40;
        const int16_t r = vgaprn_getline(buffer, c.length, c.flags, waiting, read_key, waiting);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_STREQ(buffer, c.text) << c.name;
        EXPECT_EQ(vgaprn_opaque, 0) << c.name;
    }
}

TEST_F(Screen, LineEditorShowsTheFieldAtItsOrigin) {
    vgaprn_font_builtin();
    vgaprn_cls(1);
    vgaprn_bg = 1;
    char buffer[12] = "ab";
    keys = {'c', 13};
    vgaprn_x = 60;
    vgaprn_y = 100;
    EXPECT_EQ(vgaprn_getline(buffer, 5, 0x00FF | 0x1000, waiting, read_key, waiting), 13);
    EXPECT_EQ(glyph_at('a', 60, 100, 15, 1), "");
    EXPECT_EQ(glyph_at('b', 66, 100, 15, 1), "");
    EXPECT_EQ(glyph_at('c', 72, 100, 15, 1), "");
    // The rest of the field (and one more cell on the first showing) is blank.
    EXPECT_TRUE(all(78, 100, 18, 8, 1));
    // Hidden text shows as stars.
    char secret[12] = "xyz";
    keys = {13};
    vgaprn_x = 60;
    vgaprn_y = 120;
    vgaprn_getline(secret, 5, 0x04FF, waiting, read_key, waiting);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(glyph_at('*', 60 + 6 * i, 120, 15, 1), "") << i;
}

// The title screen on the real PC model: the picture with the notice line
// and, after a game that scored, the last score; the start button's corners
// stepping through the 16 standard colours one a frame; the pointer on the
// start button; Enter and the device question ending it.  A poll hook
// watches each round of the title loop and answers for the player.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../common/game_fixture.h"
#include "assets/rixfile.h"
#include "game/title.h"
#include "game/wave.h"
#include "svcs/joy.h"
#include "svcs/palette.h"
#include "vgaprn/font.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"

#ifndef KESTRION_VERSION
#error "the tests are built with the program's version"
#endif

namespace {

constexpr uint8_t kScanEnter = 0x1C, kScanK = 0x25, kScanN = 0x31;

void stroke(uint8_t scan) {
    pc::key_byte(scan);
    pc::key_byte(static_cast<uint8_t>(scan | 0x80));
    for (int i = 0; i < 8; ++i) inportb(0x64);
}

// The corner colours seen in each round (-1 when the four differ), the
// screen and the mouse position after 40 rounds; then Enter, and K for the
// device question until it is answered.
std::vector<int> g_corners;
std::vector<uint8_t> g_screen;
int16_t g_mouse_x = -1, g_mouse_y = -1;
bool g_started = false;
int g_calls = 0;

void title_hook() {
    if (g_started) {
        if (++g_calls % 50 == 0) stroke(kScanK);
        return;
    }
    if (pc::video_mode() != 0x13) return;
    const uint8_t* s = video_memory(0xA000);
    const uint8_t c = s[142 * 320 + 15];
    const bool same = s[142 * 320 + 49] == c && s[153 * 320 + 15] == c && s[153 * 320 + 49] == c;
    g_corners.push_back(same ? c : -1);
    if (g_corners.size() == 40) {
        g_screen.assign(s, s + 64000);
        g_mouse_x = mouse_x;
        g_mouse_y = mouse_y;
        g_started = true;
        stroke(kScanEnter);
    }
}

class Title : public GameScreen {
protected:
    void SetUp() override {
        GameScreen::SetUp();
        ASSERT_EQ(chdir(KESTRION_GAME_DIR), 0);
        mouse_reset_state();
        joy_reset_state();
        popup_reset_state();
        vgaprn_reset_state();
        vgaprn_font_builtin();
        kbd_hook_add(title_hook);
        g_corners.clear();
        g_screen.clear();
        g_started = false;
        g_calls = 0;
        input_device = 2;
    }
};

// The title screen as it should look, the pointer and the corners aside:
// the stored picture, the last score if there was one, the notice line.
std::vector<uint8_t> expected_screen(int32_t last, std::vector<uint8_t>& palette) {
    REGS r{};
    r.x.ax = 0x0013;
    int86(0x10, &r, &r);
    uint8_t* s = video_memory(0xA000);
    palette.assign(768, 0);
    rixfile_open("ksnttl.lcr");
    rixfile_getblock(0, 0, 320, 200, s);
    rixfile_palette(palette.data());
    rixfile_close();
    if (last != 0) {
        vgaprn_fg = 11;
        vgaprn_shadowed();
        vgaprn_gotoxy(50, 23);
        vgaprn_printf("Last");
        vgaprn_gotoxy(44, 24);
        vgaprn_printf("%10lu", static_cast<unsigned long>(last));
        vgaprn_plain();
    }
    vgaprn_gotoxy(14, 24);
    vgaprn_shadowed();
    vgaprn_fg = 15;
    vgaprn_printf("Kestrion %s - F1 Help", KESTRION_VERSION);
    vgaprn_plain();
    return std::vector<uint8_t>(s, s + 64000);
}

TEST_F(Title, PictureLastScoreNoticeCornersAndPointer) {
    for (int32_t last : {0, 1234567}) {
        SCOPED_TRACE(last);
        g_corners.clear();
        g_started = false;
        g_calls = 0;
        score = last;
        title_screen();
        ASSERT_TRUE(g_started) << "the title loop never ran 40 rounds";
        EXPECT_EQ(input_device, 1) << "the device question's answer K";
        std::vector<uint8_t> shown_palette(768);
        vga_getdac(shown_palette.data(), 256, 0);

        // The corners: one colour a round, the next of the 16 each time.
        for (size_t i = 8; i < g_corners.size(); ++i) {
            ASSERT_NE(g_corners[i], -1) << "round " << i << ": the four corners differ";
            EXPECT_EQ(g_corners[i], (g_corners[i - 1] + 1) & 15) << "round " << i;
        }
        // The pointer starts in the middle of the start button.
        EXPECT_EQ(g_mouse_x, 64);
        EXPECT_EQ(g_mouse_y, 147);

        std::vector<uint8_t> palette;
        const std::vector<uint8_t> want = expected_screen(last, palette);
        EXPECT_EQ(shown_palette, palette) << "the picture's palette is not the one set";
        int wrong = 0, first = -1;
        for (int i = 0; i < 64000; ++i) {
            const int x = i % 320, y = i / 320;
            if (x >= 32 && x < 40 && y >= 147 && y < 156) continue;  // the pointer
            if ((x == 15 || x == 49) && (y == 142 || y == 153)) continue;
            if (g_screen[i] != want[i]) {
                if (first < 0) first = i;
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "first at (" << first % 320 << ", " << first / 320 << ")";
    }
}

// A click with the pointer at the bottom of the screen: the pointer stops
// at row 191 however far down the mouse goes, and points where it is drawn.
// The hook moves the mouse from the start button to (`g_click_x`, the
// bottom), clicks, notes whether the exit question (a red box) came and
// answers it with N, then starts the game with Enter and K.
int16_t g_click_x = 0;
bool g_asked = false;

void click_hook() {
    if (pc::video_mode() != 0x13) return;
    ++g_calls;
    if (g_calls == 3) pc::mouse_move(2 * (g_click_x - 32), 2 * (199 - 147));
    if (g_calls == 6) pc::mouse_press(1);
    if (g_calls == 8) pc::mouse_press(0);
    if (g_calls > 8 && g_calls < 400) {
        const uint8_t* s = video_memory(0xA000);
        if (std::count(s + 60 * 320, s + 140 * 320, 4) > 5000) {
            g_asked = true;
            if (g_calls % 30 == 0) stroke(kScanN);
        }
    }
    if (g_calls == 400) stroke(kScanEnter);
    if (g_calls > 400 && g_calls % 50 == 0) stroke(kScanK);
}

TEST_F(Title, AClickActsWhereThePointerIsDrawnAtTheBottomOfTheScreen) {
    struct Case {
        int16_t x;
        bool asks;
    } cases[] = {
        {39, true},   // the exit button's left column
        {71, true},   // its right column
        {38, false},  // one pixel left of it
        {72, false},  // one pixel right of it
    };
    kbd_reset_state();
    kbd_hook_add(click_hook);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        mouse_reset_state();
        g_click_x = c.x;
        g_calls = 0;
        g_asked = false;
        score = 0;
        title_screen();
        EXPECT_EQ(input_device, 1);
        EXPECT_EQ(g_asked, c.asks);
    }
}

}  // namespace

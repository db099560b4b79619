// The in-game keys that do not leave for a menu on their own: the pause with
// its message and the keys and clicks that end it, and the cheat with its
// message, its ships and its duration.  A poll hook looks at the screen
// while the program waits and answers for the player.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/game_fixture.h"
#include "game/menus.h"
#include "game/program.h"
#include "game/wave.h"
#include "svcs/tick.h"
#include "vector/shapes.h"
#include "vgaprn/font.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"

namespace {

void settle() {
    for (int i = 0; i < 8; ++i) inportb(0x64);
}

void stroke(uint8_t scan) {
    pc::key_byte(scan);
    pc::key_byte(static_cast<uint8_t>(scan | 0x80));
    settle();
}

// What the hook saw the first time it ran in the state it waits for, and
// what it does then.
std::vector<uint8_t> g_seen;
bool g_taken = false;
int g_calls = 0;
uint8_t g_answer_scan = 0;   // a key to type, or 0
bool g_answer_click = false;  // a left click instead
uint32_t g_tick_seen = 0;
bool g_timed_out = false;

// During the pause the keyboard belongs to the BIOS and the game screen
// shows; the hook copies the frame buffer once and then answers.
void pause_hook() {
    if (kbd_installed() || pc::video_mode() != 0x12) return;
    ++g_calls;
    if (!g_taken) {
        g_seen.assign(vec_buffer, vec_buffer + VEC_BYTES);
        g_taken = true;
        return;
    }
    // A pause that outlasts the answer is ended by a key, so that the test
    // fails rather than waits for ever.
    if (g_calls == 1000) {
        g_timed_out = true;
        stroke(0x2D);
    }
    if (g_calls == 3) {
        if (g_answer_click) {
            pc::mouse_press(1);
        } else {
            stroke(g_answer_scan);
        }
    }
}

// While a message is up on the menu screen: copy it once it is drawn, with
// the tick.
void message_hook() {
    if (pc::video_mode() != 0x13 || g_taken) return;
    const uint8_t* screen = video_memory(0xA000);
    if (std::all_of(screen, screen + 64000, [](uint8_t b) { return b == 0; })) return;
    g_seen.assign(screen, screen + 64000);
    g_tick_seen = tick_now32();
    g_taken = true;
}

class Menus : public GameScreen {
protected:
    void SetUp() override {
        GameScreen::SetUp();
        ASSERT_EQ(chdir(KESTRION_GAME_DIR), 0);
        static bool font_loaded = false;
        if (!font_loaded) {
            std::FILE* f = std::fopen("ksnf4.f", "rb");
            ASSERT_NE(f, nullptr) << "the build makes ksnf4.f in " KESTRION_GAME_DIR;
            std::fclose(f);
            font_load(&vec_font, "ksnf4.f");
            font_loaded = true;
        }
        vec_font_use(&vec_font, 10);
        vgaprn_reset_state();
        popup_reset_state();
        vgaprn_font_builtin();
        game_reset();
        vec_clear();
        frame_pace_limit = 2;
        kbd_install();
        game_frame();  // wave 1 set up, the status drawn
        g_seen.clear();
        g_taken = false;
        g_calls = 0;
        g_answer_scan = 0;
        g_answer_click = false;
    }
};

TEST_F(Menus, PauseShowsOnlyTheStatusAndItsMessageUntilAKeyOrAClick) {
    struct Case {
        const char* what;
        uint8_t scan;
        bool click;
        int16_t game_over;
    } cases[] = {
        {"a key", 0x2D, false, 0},  // X
        {"F10", 0x44, false, 1},
        {"a click", 0, true, 0},
    };
    kbd_hook_add(pause_hook);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game_over = 0;
        g_taken = false;
        g_calls = 0;
        g_answer_scan = c.scan;
        g_answer_click = c.click;
        g_timed_out = false;
        stroke(SC_P);
        game_frame();
        pc::mouse_press(0);
        ASSERT_TRUE(g_taken) << "the pause did not wait";
        EXPECT_FALSE(g_timed_out) << "the pause did not end";
        EXPECT_EQ(game_over, c.game_over);
        // Left blank for the next frame to draw again, with the keyboard
        // taken back.
        EXPECT_TRUE(std::all_of(vec_buffer, vec_buffer + VEC_BYTES, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(kbd_installed());
        EXPECT_EQ(key_state[SC_P], 0);

        // What the pause showed: the status display and the message alone.
        vec_clear();
        status_redraw = 1;
        status_draw();
        vec_text(140, 100, "PAUSED - Press any key to Continue");
        EXPECT_TRUE(g_seen == std::vector<uint8_t>(vec_buffer, vec_buffer + VEC_BYTES))
            << "the pause's screen is not the status display and the message";
        vec_clear();
    }
}

TEST_F(Menus, CheatAddsFiveShipsEachTimeAndShowsItsMessageFor40Ticks) {
    kbd_hook_add(message_hook);
    for (int use = 1; use <= 2; ++use) {
        SCOPED_TRACE(use);
        g_taken = false;
        const int16_t before = ships;
        pc::key_byte(SC_ALT);
        pc::key_byte(SC_F3);
        settle();
        const uint32_t start = tick_now32();
        game_frame();
        const uint32_t took = tick_now32() - start;
        pc::key_byte(SC_F3 | 0x80);
        pc::key_byte(SC_ALT | 0x80);
        settle();
        EXPECT_EQ(ships, before + 5);
        EXPECT_EQ(cheat_flag, 1);
        EXPECT_EQ(pc::video_mode(), 0x12);
        EXPECT_TRUE(kbd_installed());
        ASSERT_TRUE(g_taken) << "no message on the menu screen";
        EXPECT_GE(tick_now32() - g_tick_seen, 39u);
        EXPECT_LE(took, 42u);
    }
    // The message as the pop-up draws it with that title, those lines and
    // fill colour 1, on an empty menu screen.
    const std::vector<uint8_t> cheat_screen = g_seen;
    EXPECT_GT(std::count(cheat_screen.begin(), cheat_screen.end(), 1), 5000) << "no box filled in blue";
    REGS r{};
    r.x.ax = 0x0013;
    int86(0x10, &r, &r);
    g_taken = false;
    popup_timed(1, "CHEAT MODE ENABLED", "Extra Ships Added!", "(High score ineligible)", 1);
    ASSERT_TRUE(g_taken);
    EXPECT_TRUE(cheat_screen == g_seen) << "the cheat's message differs";
}

}  // namespace

// The game frame: wave set-up on the first frame, the counters after the
// pacer, and the keys that end a game or the program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "game/menus.h"
#include "game/program.h"
#include "game/wave.h"
#include "sound/audio.h"
#include "sound/sfx.h"
#include "../common/game_fixture.h"
#include "vector/shapes.h"

namespace {

class GameLoop : public GameScreen {
protected:
    void SetUp() override {
        GameScreen::SetUp();
        ASSERT_EQ(chdir(KESTRION_GAME_DIR), 0);
        std::FILE* f = std::fopen("ksnf4.f", "rb");
        ASSERT_NE(f, nullptr) << "the build makes ksnf4.f in " KESTRION_GAME_DIR;
        std::fclose(f);
        // The program loads its font once and keeps it for the run.
        static bool font_loaded = false;
        if (!font_loaded) {
            font_load(&vec_font, "ksnf4.f");
            font_loaded = true;
        }
        game_reset();
        vec_clear();
        frame_pace_limit = 2;
        kbd_install();
    }
    static void key(uint8_t scan) {
        pc::key_byte(scan);
        pc::key_byte(static_cast<uint8_t>(scan | 0x80));
        for (int i = 0; i < 8; ++i) inportb(0x64);
    }
};

TEST_F(GameLoop, FirstFrameSetsUpWaveOne) {
    EXPECT_EQ(wave, 0);
    game_frame();
    EXPECT_EQ(wave, 1);
    EXPECT_EQ(wave_in_progress, 1);
    EXPECT_EQ(hunter_speed, 11);
    EXPECT_EQ(frame_counter, 1);
    EXPECT_EQ(pc::video_mode(), 0x12);
}

TEST_F(GameLoop, FramesArePacedAtTwoPerTick) {
    game_frame();
    uint32_t start = tick_now32();
    for (int i = 0; i < 200; ++i) game_frame();
    uint32_t ticks = tick_now32() - start;
    EXPECT_GE(ticks, 99u);
    EXPECT_LE(ticks, 101u);
}

TEST_F(GameLoop, StatusRedrawEvery32ndFrameAndBumpEvery1024th) {
    for (int i = 1; i <= 1024; ++i) {
        status_redraw = 0;
        game_frame();
        ASSERT_FALSE(fortress_destroyed_flag) << "frame " << i;
        ASSERT_EQ(wave, 1) << "frame " << i;
        if (i % 32 == 0) {
            ASSERT_EQ(status_redraw, 1) << "frame " << i;
        }
        ASSERT_EQ(hunter_speed, i < 1024 ? 11 : 12) << "frame " << i;
    }
    EXPECT_EQ(frame_counter, 1024);
}

TEST_F(GameLoop, F10EndsTheGame) {
    game_frame();
    key(SC_F10);
    game_frame();
    EXPECT_EQ(game_over, 1);
}

// Answers a question: every 50th key check types `answer_scan`, so that a
// dialog that waits for a key gets it while it waits.
uint8_t answer_scan = 0;
int key_checks = 0, answers = 0;
void answer_later() {
    if (answer_scan && ++key_checks % 50 == 0) {
        ++answers;
        pc::key_byte(answer_scan);
        pc::key_byte(static_cast<uint8_t>(answer_scan | 0x80));
    }
}

// Esc in play, pressed or typed as a character, asks the exit question on
// the menu screen: y ends the program normally, n goes back to play on the
// game screen with the keyboard taken again, and does not ask again.
TEST_F(GameLoop, EscAsksTheExitQuestion) {
    constexpr uint8_t kScanY = 0x15, kScanN = 0x31;
    game_frame();
    kbd_hook_add(answer_later);
    struct {
        bool typed;
        uint8_t answer;
    } cases[] = {{false, kScanN}, {true, kScanN}, {false, kScanY}, {true, kScanY}};
    for (const auto& c : cases) {
        answer_scan = c.answer;
        key_checks = 0;
        answers = 0;
        if (c.typed) {
            kbd_unget(KEY_ESC);
        } else {
            key(SC_ESC);
        }
        if (c.answer == kScanY) {
            EXPECT_EXIT(game_frame(), ::testing::ExitedWithCode(0), "") << c.typed;
            continue;
        }
        game_frame();
        EXPECT_EQ(answers, 1) << c.typed;
        EXPECT_EQ(pc::video_mode(), 0x12) << c.typed;
        EXPECT_TRUE(kbd_installed()) << c.typed;
        game_frame();
        EXPECT_EQ(answers, 1) << c.typed << ": asked again";
    }
    answer_scan = 0;
}

}  // namespace

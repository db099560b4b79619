// The wave's parameters: the set-up of a wave, the difficulty bumps and the
// reset of a game.

#include <gtest/gtest.h>

#include "game/fortress.h"
#include "game/program.h"
#include "game/wave.h"
#include "../common/game_fixture.h"

namespace {

// Checks how wave set-up derives the hunters', cannon's, shells' and rings' parameters from the
// wave number, how difficulty bumps raise them within a wave, and what a new game resets. The
// state under test is global, so each test first puts the globals it depends on into a known
// condition. Set-up advances the wave number itself and acts in full only while no wave is in
// progress, which is why the tests go through a helper that arranges both.
class Waves : public GameScreen {};

// Parameters in force after the set-up of a given wave.
static void start_wave(int16_t n) {
    // Set-up adds one to the wave, so it has to start from the one before: for wave 10 this stores
    // 9.
    wave = static_cast<int16_t>(n - 1);
    wave_in_progress = 0;
    wave_setup();
}

TEST_F(Waves, SetupGivesTheParametersOfTheWave) {
    // The rows fit simple steps with limits. Speed is 7 + 4 * wave up to 127, so wave 12 gives 55
    // and wave 40 is held at 127. Shell speed is 96 + 32 * wave up to 480, and the delay is 55 - 5
    // * wave but not below 9, which wave 10 already meets.
    struct {
        int16_t wave, hunters, speed, turn, cannon, shell, delay, new_ring;
    } cases[] = {
        {1, 2, 11, 40, 45, 128, 50, 1},
        {2, 2, 15, 45, 55, 160, 45, 2},
        {10, 5, 47, 85, 135, 416, 9, 2},
        {12, 5, 55, 95, 155, 480, 9, 2},
        {30, 5, 127, 185, 335, 480, 9, 2},
        {40, 5, 127, 235, 435, 480, 9, 2},
    };
    for (auto c : cases) {
        start_wave(c.wave);
        EXPECT_EQ(wave, c.wave);
        EXPECT_EQ(wave_in_progress, 1);
        EXPECT_EQ(max_hunters, c.hunters) << "wave " << c.wave;
        EXPECT_EQ(hunter_speed, c.speed) << "wave " << c.wave;
        EXPECT_EQ(hunter_turn, c.turn) << "wave " << c.wave;
        EXPECT_EQ(cannon_turn, c.cannon) << "wave " << c.wave;
        EXPECT_EQ(shell_speed, c.shell) << "wave " << c.wave;
        EXPECT_EQ(fire_delay, c.delay) << "wave " << c.wave;
        EXPECT_EQ(new_ring_strength, c.new_ring) << "wave " << c.wave;
        EXPECT_EQ(hunter_range, 10000);
        EXPECT_EQ(max_shots, 3);
        EXPECT_EQ(bump_count, 0);
        EXPECT_EQ(frame_counter, 0);
        EXPECT_EQ(fortress_destroyed_flag, 0);
    }
}

TEST_F(Waves, RingStrengthGrowsFromTheInside) {
    struct {
        int16_t wave;
        uint8_t inner, middle, outer;
    } cases[] = {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 2, 2, 1}, {4, 2, 2, 2}, {9, 2, 2, 2}};
    for (auto c : cases) {
        start_wave(c.wave);
        for (int s = 0; s < RING_SEGMENTS; ++s) {
            EXPECT_EQ(ring_strength[0][s], c.inner) << "wave " << c.wave;
            EXPECT_EQ(ring_strength[1][s], c.middle) << "wave " << c.wave;
            EXPECT_EQ(ring_strength[2][s], c.outer) << "wave " << c.wave;
        }
        EXPECT_EQ(ring_direction[0], 0);
        EXPECT_EQ(ring_direction[1], 1);
        EXPECT_EQ(ring_direction[2], 0);
    }
}

TEST_F(Waves, SetupDuringAWaveOnlyAsksForAStatusRedraw) {
    start_wave(3);
    // Wave 3 would set 19, so a 99 that survives proves the parameters were not worked out again.
    hunter_speed = 99;
    status_redraw = 0;
    wave_setup();
    EXPECT_EQ(wave, 3);
    EXPECT_EQ(hunter_speed, 99);
    EXPECT_EQ(status_redraw, 1);
}

TEST_F(Waves, BumpsRaiseTheWaveParameters) {
    // After each bump of wave 1; the sixth raises max hunters and makes the
    // next new ring double, the range stops at 20000.
    struct {
        int16_t speed, turn, cannon, range, count, hunters, new_ring;
    } after[12] = {
        {12, 41, 46, 11000, 1, 2, 1}, {13, 42, 47, 12000, 2, 2, 1}, {14, 43, 48, 13000, 3, 2, 1},
        {15, 44, 49, 14000, 4, 2, 1}, {16, 45, 50, 15000, 5, 2, 1}, {17, 46, 51, 16000, 0, 3, 2},
        {18, 47, 52, 17000, 1, 3, 2}, {19, 48, 53, 18000, 2, 3, 2}, {20, 49, 54, 19000, 3, 3, 2},
        {21, 50, 55, 20000, 4, 3, 2}, {22, 51, 56, 20000, 5, 3, 2}, {23, 52, 57, 20000, 0, 4, 2},
    };
    start_wave(1);
    for (int i = 0; i < 12; ++i) {
        difficulty_bump();
        EXPECT_EQ(hunter_speed, after[i].speed) << "bump " << i + 1;
        EXPECT_EQ(hunter_turn, after[i].turn) << "bump " << i + 1;
        EXPECT_EQ(cannon_turn, after[i].cannon) << "bump " << i + 1;
        EXPECT_EQ(hunter_range, after[i].range) << "bump " << i + 1;
        EXPECT_EQ(bump_count, after[i].count) << "bump " << i + 1;
        EXPECT_EQ(max_hunters, after[i].hunters) << "bump " << i + 1;
        EXPECT_EQ(new_ring_strength, after[i].new_ring) << "bump " << i + 1;
    }
    // Bumps leave these two at their wave 1 values.
    EXPECT_EQ(shell_speed, 128);
    EXPECT_EQ(fire_delay, 50);
}

TEST_F(Waves, GameResetStartsAtWaveZeroWithFiveShips) {
    // Each global gets a value the reset must change, so nothing passes on leftovers.
    score = 1234;
    ships = 1;
    wave = 7;
    wave_in_progress = 1;
    cheat_flag = 1;
    game_over = 1;
    game_reset();
    EXPECT_EQ(score, 0);
    EXPECT_EQ(ships, 5);
    // Zero, because the first set-up then makes it wave 1.
    EXPECT_EQ(wave, 0);
    EXPECT_EQ(wave_in_progress, 0);
    EXPECT_EQ(cheat_flag, 0);
    EXPECT_EQ(game_over, 0);
    EXPECT_EQ(next_extra_ship, 10000);
    EXPECT_EQ(extra_ship_step, 10000);
    EXPECT_EQ(status_redraw, 1);
    EXPECT_EQ(pc::video_mode(), 0x12);
}

}  // namespace

// World state: angle tables, directions, random numbers, wave parameters.

#include <gtest/gtest.h>

#include <cmath>

#include "game/fortress.h"
#include "game/world.h"
#include "../common/game_fixture.h"

namespace {

// The tables split the circle into 40 steps of 9 degrees. Truncation is toward zero on both sides:
// 32 * cos(9) is 31.6 and gives 31, while 32 * cos(135) is -22.6 and gives -22, where rounding
// down would give -23.
TEST(Trig, TablesHoldTruncatedValuesTimes32) {
    trig_tables_build();
    const int16_t first_quarter[11] = {32, 31, 30, 28, 25, 22, 18, 14, 9, 5, 0};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(cos40[i], first_quarter[i]) << "cos40[" << i << "]";
        // The sine of an angle is the cosine of 90 degrees minus it, so the one list read
        // backwards checks the sine quarter too.
        EXPECT_EQ(sin40[10 - i], first_quarter[i]) << "sin40[" << 10 - i << "]";
    }
    struct {
        int i;
        int16_t cos, sin;
    } cases[] = {{10, 0, 32}, {20, -32, 0}, {30, 0, -32}, {15, -22, 22}, {25, -22, -22}, {35, 22, -22}, {39, 31, -5}};
    for (auto c : cases) {
        EXPECT_EQ(cos40[c.i], c.cos) << "cos40[" << c.i << "]";
        EXPECT_EQ(sin40[c.i], c.sin) << "sin40[" << c.i << "]";
    }
}

TEST(Direction, TableIsAtan2RoundedToEightyDirections) {
    direction_table_build();
    // The table is 25 by 25 with dx as the major index, both offsets shifted by 12 to start at 0;
    // (0, 0) sits at 12 * 25 + 12 = 312.
    auto entry = [](int dx, int dy) { return direction_table[(dx + 12) * 25 + (dy + 12)]; };
    EXPECT_EQ(entry(0, 0), 0);
    EXPECT_EQ(entry(1, 0), 0);
    EXPECT_EQ(entry(0, 1), 20);   // down is a quarter turn clockwise
    EXPECT_EQ(entry(-1, 0), 40);
    EXPECT_EQ(entry(0, -1), 60);
    EXPECT_EQ(entry(1, 1), 10);
    EXPECT_EQ(entry(12, -1), 79);  // just above +x rounds to 79
    EXPECT_EQ(entry(-12, -12), 50);
    // Every entry is the nearest of 80 directions.
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy) {
            if (dx == 0 && dy == 0) continue;
            // atan2 spans -pi to pi, which this scales to -40 to 40; negative angles move up one
            // turn, so straight up goes from -20 to 60.
            double exact = std::atan2(dy, dx) * 40.0 / M_PI;
            if (exact < 0) exact += 80.0;
            double diff = std::fabs(entry(dx, dy) - exact);
            // The distance is taken the short way round, because directions 79 and 0 are
            // neighbours.
            if (diff > 40.0) diff = 80.0 - diff;
            EXPECT_LE(diff, 0.5) << dx << "," << dy;
        }
}

// Offsets too big for the table are halved together until both fit, and the halving rounds down.
// For the world units case (-9856, -7296) becomes (-10, -8), which is direction 49, although the
// unscaled offset lies nearer to 48.
TEST(Direction, DirectionToScalesBothComponents) {
    direction_table_build();
    struct {
        int16_t x0, y0, x1, y1, expect;
    } cases[] = {
        {320, 240, 320, 240, 0},        // the point itself
        {320, 240, 1320, 241, 0},       // far right, one pixel down
        {320, 240, 320, 0, 60},         // straight up
        {320, 240, 320, 470, 20},       // straight down
        {320, 240, 0, 240, 40},         // left
        {320, 240, 420, 340, 10},       // diagonal, scaled down
        {10240, 7680, 384, 384, 49},    // world units: toward the top left
        {0, 0, -1, -30000, 58},         // -1 survives the halving (-1, -8)
        {-30000, 0, 30000, 0, 40},      // 60000 wraps to -5536 in 16 bits
    };
    for (auto c : cases) {
        // Directions run from 0 to 79, so -1 shows up a call that wrote nothing.
        int16_t out = -1;
        direction_to(c.x0, c.y0, c.x1, c.y1, &out);
        EXPECT_EQ(out, c.expect) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    direction_to(0, 0, 5, 5, nullptr);  // no output: nothing happens
}

TEST(Random, GameGeneratorSequence) {
    random_seed(1);
    const int16_t expect[] = {346, 130, 10982, 1090, 11656};
    for (int16_t e : expect) EXPECT_EQ(random_rand(), e);
    // The same seed replays the raw values above, so each scaled result can be checked against its
    // own: 346 * 100 / 32768 is 1 and 10982 * 100 / 32768 is 33. A remainder would give 46 for the
    // first.
    random_seed(1);
    const int16_t scaled[] = {1, 0, 33, 3, 35};  // random(100)
    for (int16_t e : scaled) EXPECT_EQ(random(100), e);
    // The seed keeps only 16 bits with the high half 0.
    random_seed(0xFFFF);
    EXPECT_EQ(random_state(), 0xFFFFu);
    for (int i = 0; i < 2000; ++i) {
        int16_t v = random(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
    }
}

// The field spans 384 to 20095 across and 384 to 14975 down, both ends included. The cases sit on
// the last value inside and the first outside.
TEST(Wrap, FoldsIntoThePlayfieldAndSetsTheFlag) {
    struct {
        int16_t in, out;
        bool wrapped;
    } xs[] = {{383, 20095, true}, {384, 384, false}, {20095, 20095, false}, {20096, 384, true}},
      ys[] = {{383, 14975, true}, {14975, 14975, false}, {14976, 384, true}};
    for (auto c : xs) {
        // Cleared for each case, so that a 1 left by the case before cannot pass for this one.
        wrap_flag = 0;
        int16_t v = c.in;
        wrap_x(&v);
        EXPECT_EQ(v, c.out);
        EXPECT_EQ(wrap_flag, c.wrapped ? 1 : 0);
    }
    for (auto c : ys) {
        wrap_flag = 0;
        int16_t v = c.in;
        wrap_y(&v);
        EXPECT_EQ(v, c.out);
        EXPECT_EQ(wrap_flag, c.wrapped ? 1 : 0);
    }
}

class Waves : public GameScreen {};

// Parameters in force after the set-up of a given wave.
static void start_wave(int16_t n) {
    // The set-up itself moves on to the next wave, and does so only while no wave is in progress;
    // hence the number before and the cleared flag.
    wave = static_cast<int16_t>(n - 1);
    wave_in_progress = 0;
    wave_setup();
}

// For wave n the figures fit speed 7 + 4n up to 127, turn 35 + 5n, cannon 35 + 10n, and shell 96 +
// 32n up to 480. The delay fits 55 - 5n but stops at 9: wave 10 would otherwise give 5.
TEST_F(Waves, SetupGivesTheParametersOfTheWave) {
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
        // From here on the values are the same for every wave; the range and the bump count must
        // start afresh because bumps change them.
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
    // Waves 2, 3 and 4 each double one more ring, from index 0 outwards; wave 9 shows that the
    // strength then stays at 2.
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
    // Wave 3 would set a speed of 19, so a surviving 99 proves that the parameters were not loaded
    // again.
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
    // Twelve bumps take the count through its return to 0 twice, so hunters goes from 2 to 3 to 4
    // while the new ring strength stays at 2 the second time. The range reaches its limit at bump
    // 10 and is tried twice more.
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
    // Bumps leave these two alone: they still hold the figures of wave 1.
    EXPECT_EQ(shell_speed, 128);
    EXPECT_EQ(fire_delay, 50);
}

TEST_F(Waves, GameResetStartsAtWaveZeroWithFiveShips) {
    // Each variable set here starts away from its reset value, so a reset that skipped one would
    // be noticed.
    score = 1234;
    ships = 1;
    wave = 7;
    wave_in_progress = 1;
    cheat_flag = 1;
    game_over = 1;
    game_reset();
    EXPECT_EQ(score, 0);
    EXPECT_EQ(ships, 5);
    // Wave 0 with none in progress is the state from which the next set-up begins wave 1.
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

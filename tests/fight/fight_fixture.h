// A small game world on the real PC model (virtual clock): mode 12h, the
// frame buffer and colour map, the tables, and a quiet wave-1 setting.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/world.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"
#include "../common/game_machine.h"

using PixelSet = std::set<std::pair<int, int>>;

// Brings up the game machine before each test and puts the global game state into one known
// setting, so that no test depends on what the previous one left. Tests then change single
// globals, hold keys through key_state, run game code and look at the frame buffer through pixel()
// and lit_pixels().
class FightTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_machine_up());
        // A fixed seed makes random choices repeat from run to run.
        random_seed(4321);

        std::memset(objects, 0, sizeof objects);
        std::memset(particles, 0, sizeof particles);
        std::memset(key_state, 0, sizeof key_state);
        shots_clear();
        std::memset(ring_strength, 1, sizeof ring_strength);
        std::memset(segment_line, 0, sizeof segment_line);
        ring_direction[0] = 0;
        ring_direction[1] = 1;
        ring_direction[2] = 0;
        for (int16_t& a : ring_angle) a = 0;
        ring_shift = 0;
        cannon_direction = 0;
        cannon_turn_acc = 0;
        cannon_cooldown = 0;
        ship = Ship{};
        // Positions are in 1/32 pixel, so this is pixel (40, 240), level with the fortress centre
        // at (320, 240).
        ship.x = 40 * 32;  // left of the fortress, at rest
        ship.y = 240 * 32;
        score = 0;
        ships = 5;
        next_extra_ship = 10000;
        extra_ship_step = 10000;
        wave = 1;
        fortress_destroyed_flag = 0;
        wave_end_counter = 0;
        wave_end_phase = 0;
        wave_in_progress = 1;
        wave_frame_count = 100;
        status_redraw = 0;
        wrap_flag = 0;
        game_over = 0;
        input_device = 1;
        max_hunters = 0;  // no hunters unless a test wants them
        hunter_speed = 11;
        hunter_turn = 40;
        hunter_range = 10000;
        // Hundredths of a step per frame: 40 frames turn the cannon by 40 * 45 / 100 = 18 steps.
        cannon_turn = 45;
        shell_speed = 128;
        fire_delay = 50;
        max_shots = 3;
        new_ring_strength = 1;
        bump_count = 0;
    }

    void TearDown() override { game_machine_down(); }

    static bool pixel(int x, int y) { return frame_pixel(x, y); }
    // Visits all 307200 pixels on each call, so keep the result rather than calling it again in a
    // loop.
    static PixelSet lit_pixels() {
        PixelSet s;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y)) s.insert({x, y});
        return s;
    }
    static int lit_count() { return static_cast<int>(lit_pixels().size()); }
    static void clear_buffer() {
        std::memset(vec_buffer, 0, VEC_BYTES);
        vec_band_empty();
    }
    // The key stays down until it is released here or the next SetUp() clears the table.
    static void hold(uint8_t scan, bool down) { key_state[scan] = down ? 1 : 0; }
};

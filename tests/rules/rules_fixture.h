// A small game world on the real PC model: mode 12h, the frame buffer and the
// colour map, the tables, the stroke font and a quiet wave-1 setting.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/world.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"
#include "../common/game_machine.h"

// Gives each test the same starting world on a running machine: SetUp brings the machine up, seeds
// the random generator and overwrites the game's global state, and TearDown takes the machine
// down. The game keeps its state in globals shared by all tests, so a value that SetUp does not
// set can carry over from the test before. The static helpers only look: some count pixels in the
// frame buffer or in a rendered picture of the screen, others count entries in the global arrays.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_machine_up());
        // The font is loaded once per process, as the flag is static. Without the file the flag
        // stays false, the tests run with no stroke font selected, and the next SetUp looks for
        // the file again.
        if (!font_loaded) {
            const char* path = KESTRION_GAME_DIR "/ksnf4.f";
            if (std::FILE* f = std::fopen(path, "rb")) {
                std::fclose(f);
                font_load(&vec_font, path);
                font_loaded = true;
            }
        }
        if (font_loaded) vec_font_use(&vec_font, 10);
        // A fixed seed makes random draws repeat from run to run.
        random_seed(1234);

        std::memset(objects, 0, sizeof objects);
        std::memset(particles, 0, sizeof particles);
        std::memset(stars, 0, sizeof stars);
        std::memset(shots, 0, sizeof shots);
        std::memset(ring_strength, 1, sizeof ring_strength);
        std::memset(ring_direction, 0, sizeof ring_direction);
        ring_direction[1] = 1;
        for (int16_t& a : ring_angle) a = 0;
        ring_shift = 0;
        ship = Ship{};
        ship.x = 40 * 32;  // left of the fortress
        ship.y = 240 * 32;
        ship.death_countdown = 0;
        score = 0;
        ships = 5;
        next_extra_ship = 10000;
        extra_ship_step = 10000;
        fortress_destroyed_flag = 0;
        wave_end_counter = 0;
        wave_end_phase = 0;
        wave_in_progress = 1;
        status_redraw = 0;
        wrap_flag = 0;
        max_hunters = 2;
        hunter_speed = 11;
        hunter_turn = 40;
        hunter_range = 10000;
        cannon_turn = 45;
        shell_speed = 128;
        bump_count = 0;
        bonus = 0;
    }

    void TearDown() override { game_machine_down(); }

    static bool pixel(int x, int y) { return frame_pixel(x, y); }
    // Lit pixels of the frame buffer inside [x0, x1) x [y0, y1).
    static int lit(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pixel(x, y);
        return n;
    }
    static int lit_all() { return lit(0, 0, 640, 480); }
    // Lit pixels of the visible screen inside the rectangle.
    static int screen_lit(int x0, int y0, int x1, int y1) {
        pc::Picture p;
        pc::render(p);
        // A count is never negative, so -1 cannot pass for an empty rectangle when the mode has
        // another width.
        if (p.width != 640) return -1;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (p.rgb[y * 640 + x] & 0xFFFFFF) != 0;
        return n;
    }
    static int particles_in_use() {
        int n = 0;
        for (const Particle& p : particles) n += p.flags != 0;
        return n;
    }
    static int objects_of(int16_t type) {
        int n = 0;
        // SetUp zeroes the array, so asking for type 0 counts the cleared slots too.
        for (const Object& o : objects) n += o.type == type;
        return n;
    }

    static inline bool font_loaded = false;
};

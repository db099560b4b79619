// The game's frame on the real PC model (virtual clock): a fresh machine in
// the game's screen mode with the mono frame buffer, an all-white colour map
// and the direction and ring tables, and the fixtures the tests of the game
// and of the vector display start from.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/wave.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "svcs/tick.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

inline bool game_machine_up() {
    pc::start(pc::Config{}, nullptr);
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);
    vec_buffer = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    vec_colour_map = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    if (!vec_buffer || !vec_colour_map) return false;
    std::memset(vec_buffer, 0, VEC_BYTES);
    std::memset(vec_colour_map, 15, VEC_BYTES);
    vec_band_empty();
    trig_tables_build();
    direction_table_build();
    ring_tables_build();
    return true;
}

inline void game_machine_down() {
    farfree(vec_colour_map);
    farfree(vec_buffer);
    vec_colour_map = nullptr;
    vec_buffer = nullptr;
}

// Whether pixel (x, y) of the mono frame buffer is lit.
inline bool frame_pixel(int x, int y) { return (vec_buffer[80 * y + x / 8] & (0x80 >> (x & 7))) != 0; }

// A quiet wave 1 (no hunters) with the ship at rest left of the fortress.
using PixelSet = std::set<std::pair<int, int>>;

class QuietWave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_machine_up());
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
        cannon_turn = 45;
        shell_speed = 128;
        fire_delay = 50;
        max_shots = 3;
        new_ring_strength = 1;
        bump_count = 0;
    }

    void TearDown() override { game_machine_down(); }

    static bool pixel(int x, int y) { return frame_pixel(x, y); }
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
    static void hold(uint8_t scan, bool down) { key_state[scan] = down ? 1 : 0; }
};

// Wave 1 with two hunters allowed and the stroke font loaded.
class WaveOne : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_machine_up());
        if (!font_loaded) {
            // The build makes the game's data; a missing font is a failure.
            const char* path = KESTRION_GAME_DIR "/ksnf4.f";
            std::FILE* f = std::fopen(path, "rb");
            ASSERT_NE(f, nullptr) << path;
            std::fclose(f);
            font_load(&vec_font, path);
            font_loaded = true;
        }
        vec_font_use(&vec_font, 10);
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
        for (const Object& o : objects) n += o.type == type;
        return n;
    }

    static inline bool font_loaded = false;
};

// The buffers and tables as start-up leaves them, on the game screen, without
// the far heap.
class GameScreen : public ::testing::Test {
protected:
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        kbd_reset_state();
        tick_reset_state();
        static uint8_t buffer[VEC_BYTES];
        static uint8_t colours[VEC_BYTES];
        vec_buffer = buffer;
        vec_colour_map = colours;
        std::memset(buffer, 0, sizeof buffer);
        std::memset(colours, 15, sizeof colours);
        vec_band_empty();
        trig_tables_build();
        ring_tables_build();
        direction_table_build();
        random_seed(1);
        REGS r{};
        r.x.ax = 0x0012;
        int86(0x10, &r, &r);
    }
};

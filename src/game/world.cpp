// World state: tables, random numbers, the game-wide counters and the
// difficulty parameters of a wave.

#include "game/world.h"

#include <cmath>
#include <cstring>

#include "game/fortress.h"
#include "game/menus.h"
#include "game/objects.h"
#include "game/ship.h"
#include "game/shots.h"

// Keeps the shared state that a game runs on and moves it from game to wave to bump. game_reset
// clears the wave number and the in-progress flag, which lets the next wave_setup step to wave 1
// and derive its parameters; difficulty_bump then raises some of them while the wave lasts. The
// lookup tables start as zeros, so direction_table_build has to run before direction_to gives a
// useful answer.
int16_t cos40[40];
int16_t sin40[40];
int8_t direction_table[25 * 25];

int32_t score = 0;
int16_t ships = 0;
int32_t next_extra_ship = 10000;
int32_t extra_ship_step = 10000;
int16_t wave = 0;
int16_t wave_in_progress = 0;
int16_t fortress_destroyed_flag = 0;
int16_t wave_end_counter = 0;
int16_t wave_end_phase = 0;
int16_t wave_frame_count = 0;
int16_t cheat_flag = 0;
int16_t status_redraw = 0;
int16_t wrap_flag = 0;
int16_t game_over = 0;
int16_t frame_counter = 0;
int16_t ambient_counter = 0;
int16_t input_device = 1;

int16_t max_hunters = 0;
int16_t hunter_speed = 0;
int16_t hunter_turn = 0;
int16_t hunter_range = 0;
int16_t cannon_turn = 0;
int16_t shell_speed = 0;
int16_t fire_delay = 0;
int16_t max_shots = 3;
int16_t new_ring_strength = 1;
int16_t bump_count = 0;

// Shifts by one span at most, so the value must be less than a span outside the world. The end is
// exclusive: a value equal to WORLD_X_END wraps too. wrap_flag is only ever set here, so a caller
// that wants to know about one move must clear it first.
void wrap_x(int16_t* x) {
    if (*x < WORLD_X_MIN) {
        *x = static_cast<int16_t>(*x + WORLD_X_SPAN);
        wrap_flag = 1;
    } else if (*x >= WORLD_X_END) {
        *x = static_cast<int16_t>(*x - WORLD_X_SPAN);
        wrap_flag = 1;
    }
}

void wrap_y(int16_t* y) {
    if (*y < WORLD_Y_MIN) {
        *y = static_cast<int16_t>(*y + WORLD_Y_SPAN);
        wrap_flag = 1;
    } else if (*y >= WORLD_Y_END) {
        *y = static_cast<int16_t>(*y - WORLD_Y_SPAN);
        wrap_flag = 1;
    }
}

// --- tables ------------------------------------------------------------------

void trig_tables_build() {
    for (int i = 0; i < 40; ++i) {
        double angle = static_cast<double>(i) / 40.0 * M_PI * 2.0;
        // The cast cuts toward zero, which keeps opposite angles symmetric: the sine at step 3 is
        // 14.5 and is stored as 14, at step 37 as -14.
        cos40[i] = static_cast<int16_t>(static_cast<int>(std::cos(angle) * 32.0));
        sin40[i] = static_cast<int16_t>(static_cast<int>(std::sin(angle) * 32.0));
    }
}

// The expression rounds atan2 to the nearest of 80 directions, clockwise on
// the screen from +x.
void direction_table_build() {
    for (int dx = -12; dx <= 12; ++dx) {
        for (int dy = -12; dy <= 12; ++dy) {
            int value = 0;
            if (dx != 0 || dy != 0) {
                // The added angles come to two full turns plus half a step, and the last 80 is one
                // more turn, so the sum stays positive and the cast rounds to nearest. For dx 0,
                // dy 12 it is 20 + 240.5 = 260.5, cut to 260, and modulo 80 gives 20.
                double a = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) +
                            3.0 * M_PI / 2.0 + (2.0 * M_PI + M_PI / 2.0 + M_PI / 80.0)) *
                               80.0 / (2.0 * M_PI) +
                           80.0;
                value = static_cast<int>(a) % 80;
            }
            direction_table[(dx + 12) * 25 + (dy + 12)] = static_cast<int8_t>(value);
        }
    }
}

void direction_to(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t* out) {
    if (out == nullptr) return;
    int16_t dx = static_cast<int16_t>(x1 - x0);
    int16_t dy = static_cast<int16_t>(y1 - y0);
    // Halve both together until they fit the table; -1 stays -1.
    while (dx + 12 < 0 || dx + 12 > 24 || dy + 12 < 0 || dy + 12 > 24) {
        // Shifting both keeps their ratio roughly, and so the direction: (100, -30) goes through
        // (50, -15) and (25, -8) to (12, -4), which fits.
        dx = static_cast<int16_t>(dx >> 1);
        dy = static_cast<int16_t>(dy >> 1);
    }
    *out = direction_table[(dx + 12) * 25 + (dy + 12)];
}

// --- random numbers ------------------------------------------------------------

static uint32_t rand_state = 0;

void random_seed(uint16_t seed) { rand_state = seed; }
uint32_t random_state() { return rand_state; }

int16_t random_rand() {
    // The state wraps modulo 2^32 by unsigned arithmetic, and the result comes from its upper
    // half: seed 1 gives state 22695478, which returns 346.
    rand_state = rand_state * 22695477u + 1u;
    return static_cast<int16_t>((rand_state >> 16) & 0x7FFF);
}

// Scales the 15-bit number to 0 to n - 1 for a positive n; zero gives 0. A draw of 346 with n =
// 100 gives 1. The product fits 32 bits for any n.
int16_t random(int16_t n) {
    int32_t r = random_rand();
    return static_cast<int16_t>((r * n) / 32768);
}

// --- game and wave ---------------------------------------------------------------

void game_reset() {
    status_redraw = 1;
    score = 0;
    next_extra_ship = 10000;
    extra_ship_step = 10000;
    ships = 5;
    wave = 0;
    wave_in_progress = 0;
    cheat_flag = 0;
    game_over = 0;
    screen_game_mode();
}

static int16_t clamp16(int v, int lo, int hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<int16_t>(v);
}

void wave_setup() {
    status_redraw = 1;
    // A wave still under way keeps its number, rings and parameters; only the status redraw is
    // asked for.
    if (wave_in_progress) return;
    wave = static_cast<int16_t>(wave + 1);
    wave_in_progress = 1;
    new_ring_strength = wave > 1 ? 2 : 1;

    for (int r = 0; r < RING_COUNT; ++r) {
        for (int s = 0; s < RING_SEGMENTS; ++s) {
            // Rings below index wave - 1 start at 2: in wave 3 those are rings 0 and 1, while in
            // wave 1 all start at 1.
            ring_strength[r][s] = (r + 1 < wave) ? 2 : 1;
            segment_line[r][s] = SegmentLine{0, 0, 0, 0};
        }
        ring_direction[r] = static_cast<uint8_t>(r & 1);
    }
    ring_tables_build();

    max_shots = 3;
    bump_count = 0;
    wave_frame_count = 0;

    int w = wave;
    max_hunters = clamp16(w / 2, 2, 5);
    hunter_speed = static_cast<int16_t>((4 * w < 120 ? 4 * w : 120) + 7);
    hunter_turn = static_cast<int16_t>(5 * w + 35);
    hunter_range = 10000;
    cannon_turn = static_cast<int16_t>(10 * w + 35);
    // Rises by 32 a wave from 128 at wave 1 and stays at 480 from wave 12.
    shell_speed = static_cast<int16_t>(32 * w + 96 < 480 ? 32 * w + 96 : 480);
    fire_delay = static_cast<int16_t>(55 - 5 * w > 9 ? 55 - 5 * w : 9);

    fortress_destroyed_flag = 0;
    wave_end_phase = 0;
    wave_end_counter = 0;

    ship_reset();
    objects_reset();
    frame_counter = 0;
    shots_expire();
}

void difficulty_bump() {
    hunter_speed = static_cast<int16_t>(hunter_speed + 1);
    hunter_turn = static_cast<int16_t>(hunter_turn + 1);
    // Ten bumps take the range from 10000 to 20000, where it stops.
    if (hunter_range < 20000) hunter_range = static_cast<int16_t>(hunter_range + 1000);
    cannon_turn = static_cast<int16_t>(cannon_turn + 1);
    bump_count = static_cast<int16_t>(bump_count + 1);
    if (bump_count >= 6) {
        bump_count = 0;
        max_hunters = static_cast<int16_t>(max_hunters + 1);
        new_ring_strength = 2;
    }
}

// The game-wide counters and the difficulty parameters of a wave.

#include "game/wave.h"

// Starting a wave works out the parameters afresh from the wave number, so what difficulty_bump
// added during the last wave is lost. Between starts, the bumps raise those same globals in place,
// and the wave grows harder with each call.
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

// --- the next wave -------------------------------------------------------------

static int16_t clamp16(int v, int lo, int hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<int16_t>(v);
}

void wave_advance() {
    wave = static_cast<int16_t>(wave + 1);
    wave_in_progress = 1;
    new_ring_strength = wave > 1 ? 2 : 1;

    max_shots = 3;
    bump_count = 0;
    wave_frame_count = 0;

    int w = wave;
    // Half the wave number, held between 2 and 5: waves 1 to 5 give 2, wave 6 gives 3, wave 10 and
    // later give 5.
    max_hunters = clamp16(w / 2, 2, 5);
    hunter_speed = static_cast<int16_t>((4 * w < 120 ? 4 * w : 120) + 7);
    hunter_turn = static_cast<int16_t>(5 * w + 35);
    hunter_range = 10000;
    cannon_turn = static_cast<int16_t>(10 * w + 35);
    shell_speed = static_cast<int16_t>(32 * w + 96 < 480 ? 32 * w + 96 : 480);
    // Drops by 5 a wave to a floor of 9: 50 at wave 1, 10 at wave 9, then 9 from wave 10 on.
    fire_delay = static_cast<int16_t>(55 - 5 * w > 9 ? 55 - 5 * w : 9);

    fortress_destroyed_flag = 0;
    wave_end_phase = 0;
    wave_end_counter = 0;
}

void difficulty_bump() {
    hunter_speed = static_cast<int16_t>(hunter_speed + 1);
    hunter_turn = static_cast<int16_t>(hunter_turn + 1);
    if (hunter_range < 20000) hunter_range = static_cast<int16_t>(hunter_range + 1000);
    cannon_turn = static_cast<int16_t>(cannon_turn + 1);
    bump_count = static_cast<int16_t>(bump_count + 1);
    // The sixth bump restarts the count and raises max_hunters, which may so pass the 5 that
    // wave_advance stops at.
    if (bump_count >= 6) {
        bump_count = 0;
        max_hunters = static_cast<int16_t>(max_hunters + 1);
        new_ring_strength = 2;
    }
}

// The game-wide counters and the per-wave difficulty parameters, with the
// world units, angle tables and random numbers that every part of the game
// works in.
#pragma once

#include <cstdint>

#include "world/angles.h"
#include "world/random.h"
#include "world/units.h"

// --- game-wide values -----------------------------------------------------
extern int32_t score;
extern int16_t ships;
extern int32_t next_extra_ship;
extern int32_t extra_ship_step;
extern int16_t wave;
extern int16_t wave_in_progress;
extern int16_t fortress_destroyed_flag;  // the core has been hit; the wave-end sequence runs
extern int16_t wave_end_counter;
extern int16_t wave_end_phase;
extern int16_t wave_frame_count;
extern int16_t cheat_flag;
extern int16_t status_redraw;
// Program flow: game over, frames since the wave began, frames since the
// last ambient pulse, and the input device (1 keyboard, 2 mouse, 3 joystick).
extern int16_t game_over;
extern int16_t frame_counter;
extern int16_t ambient_counter;
extern int16_t input_device;

// --- difficulty parameters ---------------------------------------------------
extern int16_t max_hunters;
extern int16_t hunter_speed;
extern int16_t hunter_turn;
extern int16_t hunter_range;
extern int16_t cannon_turn;
extern int16_t shell_speed;
extern int16_t fire_delay;
extern int16_t max_shots;
extern int16_t new_ring_strength;
extern int16_t bump_count;

// The next wave's number and parameters, its end sequence not begun; the
// start of a wave (game/program.h) resets the rest of the game with it.
void wave_advance();
void difficulty_bump();

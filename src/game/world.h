// The quantities every part of the game works in: world units and the
// wrap-around playfield, the angle tables, the game's random numbers, the
// game-wide counters and the per-wave difficulty parameters.
#pragma once

#include <cstdint>

// World units are screen pixels times 32.  The playfield is a torus of
// 616 x 456 pixels, 12 pixels inside the screen.
constexpr int16_t WORLD_X_MIN = 384;
constexpr int16_t WORLD_X_END = 20096;  // first value past the field
constexpr int16_t WORLD_Y_MIN = 384;
constexpr int16_t WORLD_Y_END = 14976;
constexpr int16_t WORLD_X_SPAN = 19712;
constexpr int16_t WORLD_Y_SPAN = 14592;

// Pixel coordinate of a world coordinate (arithmetic shift).
inline int16_t world_to_pixel(int16_t w) { return static_cast<int16_t>(w >> 5); }

// Folds a coordinate back into the playfield after a move; sets wrap_flag
// when it had to.
void wrap_x(int16_t* x);
void wrap_y(int16_t* y);

// Angle tables: cos40[i] and sin40[i] are cos/sin of i * 9 degrees times 32.
extern int16_t cos40[40];
extern int16_t sin40[40];
// Direction (0..79) of (dx, dy), entry [(dx + 12) * 25 + (dy + 12)].
extern int8_t direction_table[25 * 25];
void trig_tables_build();
void direction_table_build();
// Direction 0..79 from (x0, y0) to (x1, y1) into *out (nothing when null).
void direction_to(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t* out);

// The game's random numbers: random(n) gives 0..n-1 from the game's own
// generator; random_rand gives 0..32767.
int16_t random(int16_t n);
int16_t random_rand();
void random_seed(uint16_t seed);
uint32_t random_state();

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
extern int16_t wrap_flag;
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

void game_reset();
void wave_setup();
void difficulty_bump();

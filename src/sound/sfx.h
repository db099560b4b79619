// The game's sound effects: numbered effects from the "ksnsfx" database,
// a fixed substitution for missing ones, and the engine noise.
#pragma once

#include <cstdint>

#include "assets/db.h"

extern db_record sfx_db;
extern int16_t sfx_noise_level;
extern int8_t sfx_noise_table[1024];

void sfx_init();
void sfx_play(int16_t n);
void sfx_noise(int16_t level);
void sfx_noise_now(int16_t level);
void sfx_silence();
int16_t sfx_substitute(int16_t n);
void sfx_noise_refresh();

// Back to the power-on state (tests), freeing the loaded effects.
void sfx_reset_state();

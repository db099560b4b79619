// The game's random numbers, one generator for every module that draws them.
#pragma once

#include <cstdint>

// random(n) gives 0..n-1 from the game's own generator; random_rand gives
// 0..32767.
int16_t random(int16_t n);
int16_t random_rand();
void random_seed(uint16_t seed);
uint32_t random_state();

// The game's random numbers: a linear congruential generator whose bits 16
// to 30 are the draw.

#include "world/random.h"

static uint32_t rand_state = 0;

void random_seed(uint16_t seed) { rand_state = seed; }
uint32_t random_state() { return rand_state; }

int16_t random_rand() {
    rand_state = rand_state * 22695477u + 1u;
    return static_cast<int16_t>((rand_state >> 16) & 0x7FFF);
}

int16_t random(int16_t n) {
    int32_t r = random_rand();
    return static_cast<int16_t>((r * n) / 32768);
}

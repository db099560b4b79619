// Particles (dots and spinning line fragments that fly outwards and fade),
// the three burst routines that scatter them, and the twinkling stars.
#pragma once

#include <cstdint>

constexpr int PARTICLE_COUNT = 350;
constexpr int STAR_COUNT = 40;

enum : uint8_t {
    PART_RIGHT = 0x02,  // dot: one more pixel to the right
    PART_BELOW = 0x04,  // dot: one more pixel below
    PART_LINE = 0x10,   // a spinning line fragment instead of dots
};

struct Particle {
    uint8_t flags;       // 0 free
    int8_t life;         // frames left
    int16_t x, y;        // world units
    int16_t vx, vy;      // world units per frame
    int16_t angle;       // fragments: 0..159
    int16_t spin;        // fragments: angle change per frame
    int16_t half;        // fragments: half length, pixels
    int16_t last_dx;     // fragments: half-vector as last drawn, pixels
    int16_t last_dy;
};

struct Star {
    int16_t x, y;   // pixels
    int16_t timer;  // frames left to shine; 0 for an empty slot
};

extern Particle particles[PARTICLE_COUNT];
extern Star stars[STAR_COUNT];

void particles_clear();
void particles_update();
// Up to n dots at (x, y), world units, with speeds lo..hi-1.
void burst_dots(int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi);
void burst_sparks(int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi);
// Up to n line fragments with speeds 0..speed-1.
void burst_lines(int16_t x, int16_t y, int16_t n, int16_t speed);
void stars_update();

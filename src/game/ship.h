// The player's ship: rotate-and-thrust flight with drag, the fortress bounce,
// the death sequence and firing.
#pragma once

#include <cstdint>

struct Ship {
    int16_t x, y;            // world units, never negative
    int16_t vx, vy;          // world units per frame
    int16_t heading;         // 0..39
    int16_t thrust_shown;    // 1 if last drawn with the flame
    int16_t death_countdown; // 0 alive; 36 on a hit, counted down
    int16_t fire_latch;      // 1 from a shot until fire is released
};

extern Ship ship;

void ship_update();  // once per frame
void ship_reset();   // places a new ship near the left edge

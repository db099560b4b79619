// Player shots: up to three in flight, their hits on ring segments and on the
// fortress core, the test that hunters run against them, and the integer
// segment-intersection test.
#pragma once

#include <cstdint>

constexpr int SHOT_COUNT = 3;

struct Shot {
    uint8_t active;
    int8_t life;     // frames left
    int16_t x, y;    // world units
    int16_t vx, vy;  // world units per frame
};

extern Shot shots[SHOT_COUNT];
extern int16_t shots_active;  // shots drawn in the last update

void shot_fire(int16_t x, int16_t y, int16_t vx, int16_t vy);
void shots_update();
int shot_hit_test(int16_t x, int16_t y);
void shots_expire();
void shots_clear();  // all three records to zero (a new ship)

// Whether the segment (x1,y1)-(x2,y2) meets (x3,y3)-(x4,y4): 0 no, 1 yes
// (meeting point to the outputs that are not null), 2 collinear.
int segments_intersect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                       int16_t x4, int16_t y4, int16_t* out_x, int16_t* out_y);

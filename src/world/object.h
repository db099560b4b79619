// The record of one object of the pool (a hunter, a shell or a spark): what
// the game moves and the vector display draws as rays from its centre.
#pragma once

#include <cstdint>

enum : int16_t {
    OBJ_FREE = 0,
    OBJ_SPARK = 1,
    OBJ_HUNTER = 2,
    OBJ_SHELL = 3,
};

constexpr int OBJECT_MAX_RAYS = 10;

// One pool object; the field order is the record's layout.
struct Object {
    int16_t type;      // OBJ_FREE, OBJ_SPARK, OBJ_HUNTER or OBJ_SHELL
    uint16_t rays;     // rays drawn, at most OBJECT_MAX_RAYS
    int16_t spread;    // random part of a ray's length, pixels
    int16_t base;      // fixed part of a ray's length, pixels
    int16_t heading;   // hunters: direction 0..79
    int16_t timer;     // sparks: frames left; hunters: > 0 inside the
                       // fortress, from 0 down minus the distance flown
    int16_t turn;      // hunters: turning accumulator, hundredths of a step
    int16_t x, y;      // centre, world units
    int16_t vx, vy;    // velocity, world units per frame
    int8_t dx[OBJECT_MAX_RAYS];  // ray ends relative to the centre, pixels
    int8_t dy[OBJECT_MAX_RAYS];
};

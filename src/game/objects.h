// The object pool: hunters, the cannon's shells and sparks.  Everything that
// moves and is not the ship, a player shot or a particle is one of 30 objects
// drawn as a starburst of rays that is re-randomised every frame.
#pragma once

#include <cstdint>

enum : int16_t {
    OBJ_FREE = 0,
    OBJ_SPARK = 1,
    OBJ_HUNTER = 2,
    OBJ_SHELL = 3,
};

constexpr int OBJECT_COUNT = 30;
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

extern Object objects[OBJECT_COUNT];

// The first free object with every field zeroed, or null when all are in use.
Object* object_alloc();
// New random rays for the object's ray count, spread and base.
void object_reshape(Object* object);
// Moves, tests and redraws every object once, then lets a hunter out.
void objects_update();
// Frees every object, clears the frame buffer and presents all of it.
void objects_reset();
// Makes every hunter's timer 1 (the fortress has fallen).
void hunters_recall();

// The object pool: hunters, the cannon's shells and sparks.  Everything that
// moves and is not the ship, a player shot or a particle is one of 30 objects
// drawn as a starburst of rays that is re-randomised every frame.
#pragma once

#include <cstdint>

#include "world/object.h"

constexpr int OBJECT_COUNT = 30;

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

// The object pool: hunters, shells and sparks.  Each object is erased at its
// old place and drawn at its new one every frame, with a present after each,
// so the pool costs a few tiny bands per object.
#include "game/objects.h"

#include <cstring>

#include "game/fortress.h"
#include "game/particles.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

Object objects[OBJECT_COUNT];

namespace {

// The fortress's rim: 73 pixels, squared.
constexpr int32_t kRimSquared = 5329;

inline int16_t wrap80(int v) {
    while (v < 0) v += 80;
    while (v >= 80) v -= 80;
    return static_cast<int16_t>(v);
}

inline int16_t abs16(int16_t v) { return static_cast<int16_t>(v < 0 ? -v : v); }

// Squared pixel distance of a world position from the screen centre.
inline int32_t centre_distance2(int16_t x, int16_t y) {
    int32_t dx = (x >> 5) - 320;
    int32_t dy = (y >> 5) - 240;
    return dx * dx + dy * dy;
}

// Half the side of the square in which an object hits the ship, world units.
inline int16_t hit_half(const Object& o) {
    return static_cast<int16_t>(static_cast<uint16_t>((o.spread + o.base + 20) * 32) / 2);
}

inline bool touches_ship(const Object& o, int16_t x, int16_t y) {
    int16_t h = hit_half(o);
    return abs16(static_cast<int16_t>(ship.x - x)) < h && abs16(static_cast<int16_t>(ship.y - y)) < h;
}

// The common end of every object's update: erase at the stored position,
// present an edge wrap as its own band, then reshape and draw at the new one.
void redraw(Object& o, int16_t nx, int16_t ny) {
    object_draw(&o, 0);
    if (wrap_flag) vec_flush();
    if (o.type != OBJ_FREE) {
        object_reshape(&o);
        o.x = nx;
        o.y = ny;
        object_draw(&o, 1);
    }
    vec_flush();
}

void spark_update(Object& o) {
    o.base = static_cast<int16_t>(o.base + 1);
    o.timer = static_cast<int16_t>(o.timer - 1);
    if (o.timer <= 0) o.type = OBJ_FREE;
    int16_t nx = static_cast<int16_t>(o.x + o.vx);
    int16_t ny = static_cast<int16_t>(o.y + o.vy);
    wrap_x(&nx);
    wrap_y(&ny);
    redraw(o, nx, ny);
}

// A hunter inside the fortress circles on a ring until it finds a way out.
void hunter_inside(Object& o, int16_t* nx, int16_t* ny) {
    o.timer = static_cast<int16_t>(o.timer - 1);
    if (o.timer == 0) {
        if (random(20) != 0) {
            o.timer = 1;
        } else {
            int16_t d = 0;
            direction_to(320, 240, static_cast<int16_t>(static_cast<uint16_t>(ship.x) >> 5),
                         static_cast<int16_t>(static_cast<uint16_t>(ship.y) >> 5), &d);
            int diff = o.heading - d;
            if (diff < 0) diff = -diff;
            if (diff > 40) o.timer = 1;
        }
    }
    int ring = 2 - o.timer / 30;
    if (ring < 0) ring = 0;
    if (ring > 2) ring = 2;
    int row = 14 * ring + 13;
    o.heading = wrap80(ring_direction[ring] ? o.heading + 1 : o.heading - 1);
    int s = wrap80(o.heading - ring_angle[ring] / 10) / 5;
    if (ring_strength[ring][s] == 0) o.timer = 0;
    *nx = static_cast<int16_t>(ring_x[row][o.heading] * 32);
    *ny = static_cast<int16_t>(ring_y[row][o.heading] * 32);
    if (ring_shift > 0) o.timer = 0;
    if (o.timer == 0) sfx_play(55);
}

// A hunter in flight turns toward the ship by the shortest way on the screen.
void hunter_flight(Object& o, int16_t* nx, int16_t* ny) {
    o.timer = static_cast<int16_t>(o.timer - hunter_speed);
    if (o.timer < -hunter_range) o.type = OBJ_FREE;

    int16_t dx = static_cast<int16_t>((static_cast<uint16_t>(ship.x) >> 5) - (o.x >> 5));
    int16_t dy = static_cast<int16_t>((static_cast<uint16_t>(ship.y) >> 5) - (o.y >> 5));
    if (dx < -320) dx = static_cast<int16_t>(dx + 640);
    if (dx > 320) dx = static_cast<int16_t>(dx - 640);
    if (dy < -240) dy = static_cast<int16_t>(dy + 480);
    if (dy > 240) dy = static_cast<int16_t>(dy - 480);
    int16_t want = 0;
    direction_to(0, 0, dx, dy, &want);

    o.turn = static_cast<int16_t>(o.turn + hunter_turn);
    while (o.turn >= 100) {
        o.turn = static_cast<int16_t>(o.turn - 100);
        if (o.heading != want) {
            int diff = want - o.heading;
            int step = diff > 0 ? 1 : -1;
            if (diff >= 40 || diff <= -40) step = -step;
            o.heading = wrap80(o.heading + step);
        }
    }

    o.vx = static_cast<int16_t>(static_cast<int16_t>(cos40[o.heading / 2] * hunter_speed) / 10);
    o.vy = static_cast<int16_t>(static_cast<int16_t>(sin40[o.heading / 2] * hunter_speed) / 10);
    *nx = static_cast<int16_t>(o.x + o.vx);
    *ny = static_cast<int16_t>(o.y + o.vy);
    wrap_x(nx);
    wrap_y(ny);

    // Flying into the fortress (closing in by more than a rounding step).
    int32_t a = centre_distance2(o.x, o.y);
    int32_t b = centre_distance2(*nx, *ny);
    if (a - 1 > b && b <= kRimSquared) {
        o.type = OBJ_FREE;
        sfx_play(55);
    }

    // A hunter freed above may still be shot or ram the ship in this frame.
    if (shot_hit_test(o.x, o.y)) {
        o.type = OBJ_FREE;
        sfx_play(156);
        score_add(250);
        burst_sparks(o.x, o.y, 20, 0, 64);
        difficulty_bump();
    }
    if (ship.death_countdown == 0 && touches_ship(o, *nx, *ny)) {
        ship.death_countdown = 36;
        object_draw(&o, 0);
        o.type = OBJ_FREE;
    }
}

// Returns whether the hunter is still alive after its update.
bool hunter_update(Object& o) {
    int16_t nx = o.x, ny = o.y;
    if (o.timer > 0)
        hunter_inside(o, &nx, &ny);
    else
        hunter_flight(o, &nx, &ny);
    if (fortress_destroyed_flag) o.type = OBJ_FREE;
    redraw(o, nx, ny);
    return o.type != OBJ_FREE;
}

// A shell flies straight and dies at the edge of the playfield.
void shell_update(Object& o) {
    int16_t nx = static_cast<int16_t>(o.x + o.vx);
    int16_t ny = static_cast<int16_t>(o.y + o.vy);
    if (fortress_destroyed_flag) o.type = OBJ_FREE;
    wrap_x(&nx);
    wrap_y(&ny);
    object_draw(&o, 0);
    if (wrap_flag) {
        vec_flush();
        o.type = OBJ_FREE;
    }
    if (o.type != OBJ_FREE) {
        object_reshape(&o);
        o.x = nx;
        o.y = ny;
        object_draw(&o, 1);
        burst_sparks(o.x, o.y, 2, 0, 32);
        if (ship.death_countdown == 0 && touches_ship(o, o.x, o.y)) {
            ship.death_countdown = 36;
            object_draw(&o, 0);
            o.type = OBJ_FREE;
        }
    }
    vec_flush();
}

}  // namespace

Object* object_alloc() {
    for (Object& o : objects) {
        if (o.type == OBJ_FREE) {
            std::memset(&o, 0, sizeof o);
            return &o;
        }
    }
    return nullptr;
}

void object_reshape(Object* object) {
    unsigned n = object->rays;
    if (n > OBJECT_MAX_RAYS) n = OBJECT_MAX_RAYS;
    for (unsigned i = 0; i < n; ++i) {
        int16_t a = random(40);
        int16_t r = static_cast<int16_t>(random(object->spread) + object->base);
        object->dx[i] = static_cast<int8_t>(static_cast<int16_t>(cos40[a] * r) >> 5);
        object->dy[i] = static_cast<int8_t>(static_cast<int16_t>(sin40[a] * r) >> 5);
    }
}

void objects_update() {
    int alive_hunters = 0;
    for (Object& o : objects) {
        switch (o.type) {
        case OBJ_SPARK:
            spark_update(o);
            break;
        case OBJ_HUNTER:
            if (hunter_update(o)) ++alive_hunters;
            break;
        case OBJ_SHELL:
            shell_update(o);
            break;
        default:
            break;
        }
    }

    // At most one new hunter a frame, born inside the inner ring.
    if (fortress_destroyed_flag == 0 && alive_hunters < max_hunters) {
        if (Object* o = object_alloc()) {
            o->type = OBJ_HUNTER;
            o->timer = static_cast<int16_t>(random(60) + 90);
            o->rays = 10;
            o->spread = 1;
            o->base = 8;
            o->heading = random(80);
        }
    }
}

void objects_reset() {
    status_redraw = 1;
    std::memset(objects, 0, sizeof objects);
    vec_clear();
    vec_present_all();
}

void hunters_recall() {
    for (Object& o : objects)
        if (o.type == OBJ_HUNTER) o.timer = 1;
}

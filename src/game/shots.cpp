// Player shots: at most three in flight, each living 50 frames, tested every
// frame against the ring segments as last drawn and against the fortress core.

#include "game/shots.h"

#include <cstdlib>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/score.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "vector/present.h"
#include "vector/shapes.h"

// Moves the player's shots and settles what they hit. shot_fire fills a free record; shots_update
// then erases, moves, tests and redraws each active shot, weakening a ring segment or calling
// fortress_destroyed. shot_hit_test and shots_expire merely set life to 0 and leave the record
// active, because shots_update must still erase the image before the slot is free. shots_clear
// wipes the records without erasing, which suits ship_reset, as it clears the screen next.
Shot shots[SHOT_COUNT];
int16_t shots_active = 0;

void shot_fire(int16_t x, int16_t y, int16_t vx, int16_t vy) {
    // shots_active is recounted by shots_update, not raised here, so it reflects the last update.
    // If no record is free, the call ends without a shot or a sound.
    if (shots_active >= max_shots) return;
    for (Shot& s : shots) {
        if (s.active) continue;
        s.active = 1;
        s.life = 50;
        // One step behind the given point: the first update puts it there.
        s.x = static_cast<int16_t>(x - vx);
        s.y = static_cast<int16_t>(y - vy);
        s.vx = vx;
        s.vy = vy;
        sfx_play(60);
        return;
    }
}

// Tests the move from (ox, oy) to (nx, ny), pixels, against every ring
// segment, outer ring first.  Returns true when a segment took the hit.
static bool hit_rings(int16_t nx, int16_t ny, int16_t ox, int16_t oy) {
    for (int r = RING_COUNT - 1; r >= 0; --r)
        for (int k = 0; k < RING_SEGMENTS; ++k) {
            // Segments worn down to 0 are gaps that let shots through to the inner rings and the
            // core.
            if (ring_strength[r][k] == 0) continue;
            const SegmentLine& l = segment_line[r][k];
            // Testing the whole path, not just its end, stops a fast shot from jumping over a thin
            // segment. A collinear result of 2 counts as a hit too.
            if (!segments_intersect(l.x1, l.y1, l.x2, l.y2, nx, ny, ox, oy, nullptr, nullptr))
                continue;
            // The chord's midpoint in world units.
            const int16_t mx = static_cast<int16_t>((l.x1 + l.x2) * 32 / 2);
            // Multiplying before halving keeps the half pixel: 200 and 241 give 441 * 32 / 2 =
            // 7056, or 220.5 pixels.
            const int16_t my = static_cast<int16_t>((l.y1 + l.y2) * 32 / 2);
            if (Object* o = object_alloc()) {
                o->type = OBJ_SPARK;
                o->rays = 5;
                o->x = mx;
                o->y = my;
                o->vx = o->vy = 0;
                o->timer = 8;
                o->spread = 5;
                o->base = 5;
            }
            burst_sparks(mx, my, static_cast<int16_t>(random(5) + 5), 0, 32);
            // A shot takes one point of strength from one segment. A segment of strength 3 earns
            // 10, 10 and finally 25.
            --ring_strength[r][k];
            score_add(ring_strength[r][k] == 0 ? 25 : 10);
            sfx_play(50);
            return true;
        }
    return false;
}

static bool in_ring_box(int16_t x, int16_t y) {
    return x >= ring_box_xmin && x <= ring_box_xmax && y >= ring_box_ymin && y <= ring_box_ymax;
}

void shots_update() {
    int16_t drawn = 0;
    for (Shot& s : shots) {
        if (!s.active) continue;
        int16_t nx = static_cast<int16_t>(s.x + s.vx);
        int16_t ny = static_cast<int16_t>(s.y + s.vy);
        wrap_x(&nx);
        wrap_y(&ny);
        // Life drops before the drawing decision, so a new shot with 50 is drawn on 49 updates and
        // only erased on the 50th. A life already set to 0 ends the shot here as well.
        s.life = static_cast<int8_t>(s.life - 1);
        if (s.life <= 0) s.active = 0;
        shot_draw(s.x, s.y, 0);
        // A wrapped shot skips the hit tests, since the line from its old to its new position
        // would stretch across the playfield and seem to cross the rings.
        const int16_t wrapped = wrap_flag;
        if (wrapped) vec_flush();
        if (s.active) {
            bool ended = false;
            if (!wrapped && !fortress_destroyed_flag) {
                // Segment lines and the ring box are in pixels, so the world positions are
                // converted before testing.
                const int16_t pnx = world_to_pixel(nx), pny = world_to_pixel(ny);
                const int16_t pox = world_to_pixel(s.x), poy = world_to_pixel(s.y);
                // One end inside the box is enough to go on; this spares distant shots the loop
                // over all segments.
                if (in_ring_box(pnx, pny) || in_ring_box(pox, poy)) {
                    if (hit_rings(pnx, pny, pox, poy)) {
                        // Rings come first, so a segment in the path shields the core. The core is
                        // hit when the new position is within 17 pixels of the centre on both
                        // axes. fortress_destroyed sets its flag, so the remaining shots of this
                        // pass skip the tests and cannot earn the bonus twice.
                        ended = true;
                    } else if (std::abs(pnx - 320) < 18 && std::abs(pny - 240) < 18) {
                        fortress_destroyed();
                        ended = true;
                    }
                }
            }
            if (ended) {
                s.active = 0;
            } else {
                shot_draw(nx, ny, 1);
                ++drawn;
            }
        }
        s.x = nx;
        s.y = ny;
        vec_flush();
    }
    shots_active = drawn;
}

int shot_hit_test(int16_t x, int16_t y) {
    for (Shot& s : shots) {
        if (!s.active) continue;
        const int16_t dx = static_cast<int16_t>(s.x - x), dy = static_cast<int16_t>(s.y - y);
        // A square reaching just under 10 pixels each way: a difference of 319 hits, 320 misses.
        if (std::abs(dx) < 320 && std::abs(dy) < 320) {
            s.life = 0;
            return 1;
        }
    }
    return 0;
}

void shots_expire() {
    for (Shot& s : shots)
        if (s.active) s.life = 0;
}

void shots_clear() {
    for (Shot& s : shots) s = Shot{};
    shots_active = 0;
}

// After a bounding-box rejection, the meeting point is expressed as a fraction along each segment,
// d/f and e/f, and both must lie in 0 to 1. For (0,0)-(10,0) and (5,-5)-(5,5), d = 50, e = 50 and
// f = 100, so they meet halfway, at (5,0).
int segments_intersect(int16_t x1_, int16_t y1_, int16_t x2_, int16_t y2_, int16_t x3_,
                       int16_t y3_, int16_t x4_, int16_t y4_, int16_t* out_x, int16_t* out_y) {
    // Products of 16-bit differences need 33 bits and more: 64-bit
    // arithmetic keeps the test exact over the whole 16-bit range.
    const int64_t x1 = x1_, y1 = y1_, x2 = x2_, y2 = y2_;
    const int64_t x3 = x3_, y3 = y3_, x4 = x4_, y4 = y4_;
    int64_t lo, hi;

    // Bounding boxes on x, then on y.
    const int64_t ax = x2 - x1, bx = x3 - x4;
    if (ax < 0) { lo = x2; hi = x1; } else { hi = x2; lo = x1; }
    // The sign of bx tells which end of the second segment is larger. Comparisons are strict, so
    // boxes that merely touch go on to the exact test.
    if (bx > 0) {
        if (hi < x4 || x3 < lo) return 0;
    } else {
        if (hi < x3 || x4 < lo) return 0;
    }
    const int64_t ay = y2 - y1, by = y3 - y4;
    if (ay < 0) { lo = y2; hi = y1; } else { hi = y2; lo = y1; }
    if (by > 0) {
        if (hi < y4 || y3 < lo) return 0;
    } else {
        if (hi < y3 || y4 < lo) return 0;
    }

    const int64_t cx = x1 - x3, cy = y1 - y3;
    const int64_t d = by * cx - bx * cy;  // alpha numerator
    const int64_t f = ay * bx - ax * by;  // both denominator
    // Comparing d with f avoids a division; a negative f turns the comparisons round. Both limits
    // are included, so touching at an endpoint counts as meeting.
    if (f > 0) {
        if (d < 0 || d > f) return 0;
    } else {
        if (d > 0 || d < f) return 0;
    }
    const int64_t e = ax * cy - ay * cx;  // beta numerator
    if (f > 0) {
        if (e < 0 || e > f) return 0;
    } else {
        if (e > 0 || e < f) return 0;
    }
    // With f at 0 the tests above let through only d = e = 0, so parallel lines lying apart have
    // already returned 0. Leaving here also keeps the divisions below from dividing by zero.
    if (f == 0) return 2;

    if (out_x) {
        const int64_t num = d * ax;
        // Half of f, given the quotient's sign, turns truncation into rounding to nearest: 15 over
        // 10 becomes 20 / 10 = 2, and -15 over 10 becomes -2.
        const int64_t offset = ((num ^ f) >= 0) ? f / 2 : -f / 2;
        *out_x = static_cast<int16_t>(x1 + (num + offset) / f);
    }
    if (out_y) {
        const int64_t num = d * ay;
        const int64_t offset = ((num ^ f) >= 0) ? f / 2 : -f / 2;
        *out_y = static_cast<int16_t>(y1 + (num + offset) / f);
    }
    return 1;
}

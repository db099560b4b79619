// The fortress: three rings of 16 chords each on circles around the screen
// centre, turning in alternate directions, and the cannon in the middle.
// Rings are drawn from two coordinate tables (43 radii x 80 directions); a
// ring shift moves the rings outwards one table row per frame.

#include "game/fortress.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/objects.h"
#include "game/shots.h"
#include "game/ship.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

// Each frame fortress_update finds the ship's direction, counts down or starts a ring shift, turns
// the rings, erases the old picture and draws the new one, then turns the cannon and lets it fire.
// Chords come from the coordinate tables, which ring_tables_build fills and rings_shrink squeezes
// in place, so rings_reset must rebuild them for the next wave. The prev_ copies describe the last
// picture and are renewed only after drawing. cannon_fire checks its line of fire against
// segment_line, so it runs after the frame's chords are stored.
int16_t ring_x[RING_ROWS][RING_COLS];
int16_t ring_y[RING_ROWS][RING_COLS];
int16_t ring_box_xmin = 639, ring_box_xmax = 0, ring_box_ymin = 479, ring_box_ymax = 0;
uint8_t ring_strength[RING_COUNT][RING_SEGMENTS];
int16_t ring_angle[RING_COUNT];
uint8_t ring_direction[RING_COUNT];
const int16_t ring_speed[RING_COUNT] = {14, 12, 10};
int8_t ring_shift = 0;
SegmentLine segment_line[RING_COUNT][RING_SEGMENTS];
int16_t cannon_direction = 0, cannon_turn_acc = 0, cannon_cooldown = 0, ship_direction = 0;

// The rings as drawn in the last frame, for erasing them.
static uint8_t prev_strength[RING_COUNT][RING_SEGMENTS];
// An old chord is erased by computing it again, so strength, angle and shift must all be those it
// was drawn with.
static int16_t prev_angle[RING_COUNT];
static int8_t prev_shift = 0;

void ring_tables_build() {
    ring_box_xmin = 639;
    ring_box_xmax = 0;
    ring_box_ymin = 479;
    ring_box_ymax = 0;
    for (int i = 0; i < RING_ROWS; ++i)
        for (int j = 0; j < RING_COLS; ++j) {
            // One column is 4.5 degrees and the casts drop the fraction: row 42, column 0 has
            // radius 67 and gives x = 387, y = 240.
            const double a = j / 80.0 * M_PI * 2;
            const int16_t x = static_cast<int16_t>(std::cos(a) * (i + 25) + 320);
            const int16_t y = static_cast<int16_t>(std::sin(a) * (i + 25) + 240);
            ring_x[i][j] = x;
            ring_y[i][j] = y;
            if (x < ring_box_xmin) ring_box_xmin = x;
            if (x > ring_box_xmax) ring_box_xmax = x;
            if (y < ring_box_ymin) ring_box_ymin = y;
            if (y > ring_box_ymax) ring_box_ymax = y;
        }
}

void rings_reset() {
    for (int r = 0; r < RING_COUNT; ++r) {
        for (int s = 0; s < RING_SEGMENTS; ++s) {
            // In wave 3 rings 0 and 1 pass the test (1 < 3, 2 < 3) and get strength 2, while ring
            // 2 gets 1; from wave 4 on all three are double.
            ring_strength[r][s] = (r + 1 < wave) ? 2 : 1;
            segment_line[r][s] = SegmentLine{0, 0, 0, 0};
        }
        ring_direction[r] = static_cast<uint8_t>(r & 1);
    }
    ring_tables_build();
}

void rings_shrink() {
    for (int i = 0; i < RING_ROWS; ++i)
        for (int j = 0; j < RING_COLS; ++j) {
            // Scales the distance from the centre by 15/16: x = 387 gives 5805 - 4800 = 1005,
            // shifted to 62, so 382. The shift rounds down, so offsets to the left and top shrink
            // slightly more slowly. The bounding box is not updated.
            ring_x[i][j] = static_cast<int16_t>(
                (static_cast<int16_t>(ring_x[i][j] * 15 - 4800) >> 4) + 320);
            ring_y[i][j] = static_cast<int16_t>(
                (static_cast<int16_t>(ring_y[i][j] * 15 - 3600) >> 4) + 240);
        }
}

// Chord of segment k of a ring at the given angle, on table row `row`.
static SegmentLine chord(int row, int16_t angle, int k) {
    // Angles are tenths of a direction and a chord spans 5 of the 80 directions. With angle 123
    // and k = 15, a is 12 + 75 + 80 = 167, wrapped to 7, and b is 92, wrapped to 12.
    int a = angle / 10 + 5 * k + 80;
    while (a >= 80) a -= 80;
    int b = a + 85;
    while (b >= 80) b -= 80;
    return {ring_x[row][a], ring_y[row][a], ring_x[row][b], ring_y[row][b]};
}

static void ring_line(const SegmentLine& l, int set) {
    if (set)
        vec_line(l.x1, l.y1, l.x2, l.y2);
    else
        vec_unline(l.x1, l.y1, l.x2, l.y2);
}

static void rings_shift_out() {
    // Ring 1 has to move out before ring 0 is copied over it, or its strengths would be lost.
    std::memcpy(ring_strength[2], ring_strength[1], RING_SEGMENTS);
    std::memcpy(ring_strength[1], ring_strength[0], RING_SEGMENTS);
    std::memset(ring_strength[0], static_cast<uint8_t>(new_ring_strength), RING_SEGMENTS);
    ring_angle[2] = ring_angle[1];
    ring_angle[1] = ring_angle[0];
    ring_angle[0] = 0;
    const uint8_t old0 = ring_direction[0];
    ring_direction[2] = ring_direction[1];
    ring_direction[1] = ring_direction[0];
    // The new inner ring turns against the old one, so neighbours stay opposed: 0, 1, 0 becomes 1,
    // 0, 1.
    ring_direction[0] = old0 == 0 ? 1 : 0;
    // At 13, ring r stands on row 14 * r, just one row beyond where ring r - 1 stood (13 becomes
    // 14), so no ring jumps; the new inner ring starts on row 0.
    ring_shift = 13;
    difficulty_bump();
    difficulty_bump();
}

static bool ring2_empty() {
    for (int k = 0; k < RING_SEGMENTS; ++k)
        if (ring_strength[2][k]) return false;
    return true;
}

// The cannon's next direction: one step the short way toward the ship for
// every hundred in the turn accumulator.
static int16_t cannon_turn_step() {
    int16_t step = 0;
    if (ship_direction != cannon_direction) {
        const int16_t diff = static_cast<int16_t>(ship_direction - cannon_direction);
        step = diff > 0 ? 1 : -1;
        // From half a circle on, the step is reversed: cannon 75 and ship 5 differ by -70, so -1
        // becomes 1 and the cannon passes from 79 to 0.
        if (std::abs(diff) >= 40) step = static_cast<int16_t>(-step);
    }
    int16_t n = cannon_direction;
    // The remainder carries over to later frames: with cannon_turn 250 and an empty accumulator
    // the cannon takes two steps and keeps 50.
    cannon_turn_acc = static_cast<int16_t>(cannon_turn_acc + cannon_turn);
    while (cannon_turn_acc >= 100) {
        cannon_turn_acc = static_cast<int16_t>(cannon_turn_acc - 100);
        n = static_cast<int16_t>(n + step);
        if (n < 0) n = static_cast<int16_t>(n + 80);
        if (n >= 80) n = static_cast<int16_t>(n - 80);
    }
    return n;
}

static void cannon_fire() {
    if (cannon_cooldown != 0) {
        --cannon_cooldown;
        return;
    }
    int16_t d = static_cast<int16_t>(std::abs(cannon_direction - ship_direction));
    // Measures the short way round: directions 78 and 2 differ by 76, which becomes 4 and is close
    // enough to fire.
    if (d > 40) d = static_cast<int16_t>(80 - d);
    if (d >= 5) return;
    const int16_t sx = static_cast<int16_t>(static_cast<uint16_t>(ship.x) >> 5);
    const int16_t sy = static_cast<int16_t>(static_cast<uint16_t>(ship.y) >> 5);
    for (int r = 0; r < RING_COUNT; ++r)
        for (int k = 0; k < RING_SEGMENTS; ++k) {
            // Chords are stored for destroyed segments too, so the strength decides which ones
            // block the shot.
            if (!ring_strength[r][k]) continue;
            const SegmentLine& l = segment_line[r][k];
            if (segments_intersect(l.x1, l.y1, l.x2, l.y2, 320, 240, sx, sy, nullptr, nullptr))
                return;  // no clear line: try again next frame
        }
    Object* o = object_alloc();
    if (!o) return;
    o->type = OBJ_SHELL;
    o->rays = 10;
    o->x = 10240;
    o->y = 7680;
    // The velocity first holds the offset to the ship and is then scaled to shell_speed: an offset
    // of 3000, 4000 has length 5000, so a speed of 100 gives 60, 80.
    o->vx = static_cast<int16_t>(ship.x - 10240);
    o->vy = static_cast<int16_t>(ship.y - 7680);
    const double len = std::sqrt(static_cast<double>(o->vx) * o->vx + static_cast<double>(o->vy) * o->vy);
    if (len > 0) {
        o->vx = static_cast<int16_t>(shell_speed * o->vx / len);
        o->vy = static_cast<int16_t>(shell_speed * o->vy / len);
    }
    // A shell without speed would stay on the centre, so its slot is given back.
    if (o->vx == 0 && o->vy == 0) o->type = OBJ_FREE;
    o->spread = 5;
    o->base = 15;
    cannon_cooldown = fire_delay;
    sfx_play(120);
}

void fortress_update() {
    // 1. The wave's opening cues.
    if (wave_frame_count < 100) {
        ++wave_frame_count;
        if (wave_frame_count == 5 || wave_frame_count == 28 || wave_frame_count == 51 ||
            wave_frame_count == 74)
            sfx_play(150);
    }
    // 2. Where the ship is seen from the centre.
    direction_to(320, 240, static_cast<int16_t>(static_cast<uint16_t>(ship.x) >> 5),
                 static_cast<int16_t>(static_cast<uint16_t>(ship.y) >> 5), &ship_direction);

    // 3. The shift of the rings when the outer one is gone.
    if (!fortress_destroyed_flag) {
        // A shift under way must finish before an empty outer ring can start another.
        if (ring_shift != 0)
            --ring_shift;
        else if (ring2_empty())
            rings_shift_out();
    }
    // 4. Rotation.
    for (int r = 0; r < RING_COUNT; ++r) {
        int16_t a = ring_direction[r] ? static_cast<int16_t>(ring_angle[r] + ring_speed[r])
                                      : static_cast<int16_t>(ring_angle[r] - ring_speed[r]);
        // One correction is enough, as the speeds are far below 800: 795 + 14 = 809 becomes 9.
        if (a < 0) a = static_cast<int16_t>(a + 800);
        if (a >= 800) a = static_cast<int16_t>(a - 800);
        ring_angle[r] = a;
    }
    // 5.
    vec_flush();
    // 6. Erase last frame's rings and draw this frame's.
    if (!fortress_destroyed_flag || wave_end_phase == 1) {
        for (int r = 0; r < RING_COUNT; ++r) {
            const int row = ring_row(r, prev_shift);
            for (int k = 0; k < RING_SEGMENTS; ++k) {
                if (prev_strength[r][k] != 0) ring_line(chord(row, prev_angle[r], k), 0);
                // The second chord of a double segment lies one row further out; for the outer
                // ring at rest that is row 42, the last in the table.
                if (prev_strength[r][k] > 1) ring_line(chord(row + 1, prev_angle[r], k), 0);
            }
        }
        // Shrinking has to wait until the erasing above is done, because it overwrites the
        // coordinates from which the old chords are computed.
        bool draw = true;
        if (fortress_destroyed_flag) {
            if (wave_end_counter >= 19)
                draw = false;
            else
                rings_shrink();
        }
        if (draw)
            for (int r = 0; r < RING_COUNT; ++r) {
                const int row = ring_row(r, ring_shift);
                for (int k = 0; k < RING_SEGMENTS; ++k) {
                    segment_line[r][k] = chord(row, ring_angle[r], k);
                    if (ring_strength[r][k] != 0) ring_line(segment_line[r][k], 1);
                    if (ring_strength[r][k] > 1) ring_line(chord(row + 1, ring_angle[r], k), 1);
                }
            }
    }
    // 7.-9. The cannon turns toward the ship.
    const int16_t n = cannon_turn_step();
    if (!fortress_destroyed_flag) {
        cannon_draw(cannon_direction, 0);
        cannon_draw(n, 1);
    }
    // Stored only now because the erasing above needs the direction the cannon was last drawn in.
    cannon_direction = n;
    vec_flush();
    // 10. Remember what was drawn.
    std::memcpy(prev_strength, ring_strength, sizeof prev_strength);
    std::memcpy(prev_angle, ring_angle, sizeof prev_angle);
    prev_shift = ring_shift;
    // 11. Firing.
    if (!fortress_destroyed_flag) cannon_fire();
}

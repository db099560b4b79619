// The fortress: three rings of 16 segments around the screen centre, their
// coordinate tables, and the cannon that turns toward the ship and fires.
#pragma once

#include <cstdint>

constexpr int RING_ROWS = 43;   // row i: circle of radius i + 25 pixels
constexpr int RING_COLS = 80;   // column j: direction j of 80
constexpr int RING_COUNT = 3;   // 0 inner .. 2 outer
constexpr int RING_SEGMENTS = 16;

struct SegmentLine {
    int16_t x1, y1, x2, y2;  // pixels
};

// Ring coordinate tables and their bounding box (pixels, bounds included).
extern int16_t ring_x[RING_ROWS][RING_COLS];
extern int16_t ring_y[RING_ROWS][RING_COLS];
extern int16_t ring_box_xmin, ring_box_xmax, ring_box_ymin, ring_box_ymax;

// Ring state.
extern uint8_t ring_strength[RING_COUNT][RING_SEGMENTS];  // 0 gone, 1, 2
extern int16_t ring_angle[RING_COUNT];                    // 0..799
extern uint8_t ring_direction[RING_COUNT];                // non-zero: angle grows
extern const int16_t ring_speed[RING_COUNT];              // 14, 12, 10
extern int8_t ring_shift;                                 // shift countdown 13..0
extern SegmentLine segment_line[RING_COUNT][RING_SEGMENTS];  // chords as last drawn

// Cannon state.
extern int16_t cannon_direction;   // 0..79
extern int16_t cannon_turn_acc;    // hundredths of a step
extern int16_t cannon_cooldown;    // frames until the next shell
extern int16_t ship_direction;     // centre-to-ship direction, this frame

// Table row of ring r at the given shift countdown.
inline int ring_row(int r, int shift) { return 14 * r + 13 - shift; }

void ring_tables_build();
// The rings of a new wave: the inner `wave` - 1 rings double, no chords drawn
// yet, alternate directions, the tables rebuilt.
void rings_reset();
void rings_shrink();
void fortress_update();

// Points and extra ships, the sequence that ends a wave when the fortress
// core is hit, and the status display (score top left, spare ships top right).
#pragma once

#include <cstdint>

// The last fortress bonus, shown during the wave end.
extern int32_t bonus;

void score_add(int32_t points);
// The fortress core has been hit: starts the wave-end sequence.
void fortress_destroyed();
// One frame of the wave-end sequence, while the fortress-destroyed flag is set.
void wave_end_step();
// Redraws the status display if its redraw flag is set.
void status_draw();

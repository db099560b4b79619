// The Hall Of Fame screens: name entry, the table and its printout.  The
// last score, last wave and title that the screens show are kept with the
// score table (hisc_last_score, hisc_last_wave, hisc_title in scores/hisc.h).
#pragma once

#include <cstdint>

// '2' after a game, '(' the table; the others are internal.
void hall_of_fame(int16_t command);

// The first table row's record index (0..82), for diagnostics and tests.
int16_t hof_scroll_offset();
// Forgets the screens' state (columns, operator mode, nesting), as at the
// start of a run.
void hof_reset_state();

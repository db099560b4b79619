// The Hall Of Fame screens: name entry, the table and its printout.  The
// last score, last wave and title that the screens show are kept with the
// score table (hisc_last_score, hisc_last_wave, hisc_title in scores/hisc.h).
#pragma once

#include <cstdint>

// '2' after a game, '(' the table; the others are internal.
void hall_of_fame(int16_t command);

// Placeholders for the title screen and the high-score screens until they
// exist: the title screen starts the next game at once, and the high-score
// screens show nothing.  Each gives way to a real definition.

#include "game/menus.h"
#include "game/title.h"
#include "scores/hof.h"

#define WEAK __attribute__((weak))

WEAK void title_screen() {}
WEAK void hall_of_fame(int16_t) {}
WEAK void cheat() {}

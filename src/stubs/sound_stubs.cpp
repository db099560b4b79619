// Placeholders for the drum-loop music, which plays nothing.  Each gives way
// to a real definition.

#include "sound/music.h"

#define WEAK __attribute__((weak))

WEAK void rl_init() {}
WEAK void sequencer_stop() {}
WEAK void sequencer_play() {}
WEAK void sequencer_step() {}

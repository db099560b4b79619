// Placeholders for the drum-loop music, which plays nothing, and the audio
// selection box, which leaves the choice as it was (audio_select applies it
// again).  Each gives way to a real definition.

#include "sound/audio.h"
#include "sound/music.h"

#define WEAK __attribute__((weak))

WEAK void rl_init() {}
WEAK void sequencer_stop() {}
WEAK void sequencer_play() {}
WEAK void sequencer_step() {}

WEAK void audio_menu() {}

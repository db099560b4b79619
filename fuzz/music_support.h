// Shared by the drum-loop fuzz targets: a machine with its sound card
// started once and the handler held still, so that compiled loops can be
// played into the ring, and fresh drum-loop tables for every input.
#pragma once

#include <vector>

#include "fuzz_support.h"
#include "pc/dos.h"
#include "sound/music.h"
#include "sound/pbdig.h"
#include "sound/sb.h"

namespace fuzz {

inline void fresh_sound() {
    static bool started = false;
    if (!started) {
        fresh_machine();
        pbdig_reset_state();
        sound_startup(22050);
        pbdig.enabled = 3;
        pbdig.running = 0;  // the fuzz target plays the ring itself
        started = true;
    }
    rl_reset_state();
    rl_init();
    pbdig_clear();
}

// Queues every compiled loop, the first as the loop-back entry, and plays
// a few seconds of the song.
inline void play_song() {
    if (!rl_rloops) return;
    for (int i = 0; i < RL_RLOOPS; ++i)
        if (rl_rloops[i].name[0]) sequencer_append(rl_rloops[i].name, i == 0 ? 1 : 0, 0);
    sequencer_play();
    std::vector<uint8_t> block(PBDIG_BLOCK);
    for (int b = 0; b < 200; ++b) {
        pbdig_convert_block(block.data());
        ++pbdig.irq_count;
        sound_pump();
    }
}

// After an input: the tables freed, and the clue an abort kept, so that
// every run gives back what it took.
inline void end_input() {
    rl_reset_state();
    forget_clue();
}

}  // namespace fuzz

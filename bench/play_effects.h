// The sound benches play the game's effects at about the rates of play, with
// the engine noise in bursts as a player thrusts: frame `f` of that play.
#pragma once

#include <cstdint>

#include "sound/sfx.h"

inline void play_effects_frame(uint32_t f) {
    sfx_noise((f / 50) % 3 == 0);
    if (f % 34 == 0) sfx_play(40);
    if (f % 9 == 0) sfx_play(60);
    if (f % 23 == 5) sfx_play(50);
    if (f % 41 == 7) sfx_play(120);
    if (f % 97 == 11) sfx_play(55);
    if (f % 131 == 13) sfx_play(156);
    if (f % 173 == 17) sfx_play(160);
    if (f % 700 == 100) {
        sfx_play(165);
        sfx_play(155);
    }
    if (f % 1500 == 700) {
        sfx_play(70);
        sfx_play(155);
        sfx_play(145);
    }
    if (f % 2500 == 1200) sfx_play(140);
    if (f % 3000 == 5) sfx_play(150);
}

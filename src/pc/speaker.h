// The PC speaker: the level it adds to the machine's sound output
// (pc/sound_out.h).
#pragma once

#include <cstdint>

#include "pc/pit.h"

namespace pc {

// The level the speaker adds to the output (signed, around 0) over the
// interval [from, to) of sub-clocks.  Port 61h bit 1 lets the output of PIT
// channel 2 onto the speaker; bit 0 is channel 2's gate.  The speaker sounds
// only while both are set.
int speaker_level(uint64_t from, uint64_t to);
constexpr int kSpeakerAmplitude = 48;

}  // namespace pc

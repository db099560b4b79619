// The PC speaker: driven by the output of PIT channel 2 while port 61h bits 0
// (the counter's gate) and 1 (speaker data enable) are both set.  Each output
// sample takes the mean of the square wave over its interval, which keeps
// tones above a few kilohertz from folding down into the audible range as
// badly as point sampling would.
#include "pc/speaker.h"

#include <cmath>

#include "pc/kbc.h"

namespace pc {

int speaker_level(uint64_t from, uint64_t to) {
    if ((port61() & 3) != 3) return 0;
    const double mean = pit2_mean_out(from, to);
    return static_cast<int>(std::lround(kSpeakerAmplitude * (2.0 * mean - 1.0)));
}

}  // namespace pc

// The machine's sound output: the PC speaker and the card's DSP mixed into one
// stream of unsigned 8-bit mono samples at 1000000 / 45 Hz (the card's rate
// for a time constant of 211), produced on the machine clock and handed to
// the host in blocks as they fill.  Without a card the stream carries the
// speaker alone.  Silence is 80h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pit.h"

namespace pc {

constexpr unsigned kSoundRateHz = 22222;          // nominal rate of the stream
constexpr uint64_t kSampleSub = 45 * 1193182;     // one sample, in sub-clocks
// Samples per block to the host: small, so that what the card plays reaches
// the host within 3 ms.
constexpr size_t kSoundBlockSamples = 64;

// Samples produced so far (handed to the host or waiting in the open block).
uint64_t sound_samples_out();
// Brings the output up to machine time `now` (devices call it before they
// change what is heard).
void sound_catch_up(uint64_t now);

// Every block that goes to the host also goes to this tap, when set (tests
// and benches that run the machine without a host of their own).
using SoundTap = void (*)(const uint8_t* samples, size_t count, unsigned rate_hz);
void set_sound_tap(SoundTap tap);

}  // namespace pc

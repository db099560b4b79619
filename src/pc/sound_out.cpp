// The machine's sound output stream: one sample every 45 us of machine time,
// the card's current sample plus the speaker's level, gathered into blocks
// that go to the host as soon as they are full.  The stream runs whether or
// not anything plays, so the host hears the machine's time as it passes:
// silence is 80h.
#include "pc/sound_out.h"

#include <algorithm>

#include "pc/bus.h"
#include "pc/dsp.h"
#include "pc/kbc.h"
#include "pc/speaker.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Stream {
    uint64_t start = 0;     // sub-clock at which the next sample's interval starts
    uint64_t produced = 0;
    uint8_t block[kSoundBlockSamples] = {};
    size_t fill = 0;
    uint8_t last_port61 = 0;
};
Stream out;
SoundTap tap = nullptr;

void emit() {
    if (Host* h = attached_host()) h->audio_out(out.block, out.fill, kSoundRateHz);
    if (tap) tap(out.block, out.fill, kSoundRateHz);
    out.fill = 0;
}

void advance(uint64_t now) { sound_catch_up(now); }

uint64_t next_event() {
    // The end of the block being filled, so that the host gets it on time.
    const uint64_t last = out.start + (kSoundBlockSamples - out.fill) * kSampleSub;
    const uint64_t block_end = (last + kSubClocks - 1) / kSubClocks;
    return std::min(block_end, dsp_next_event());
}

void reset(const Config&) {
    out = Stream{};
    out.start = clock() * kSubClocks;
}

}  // namespace

const Device kSoundOut = {"sound", reset, advance, next_event};

void sound_catch_up(uint64_t now) {
    const uint64_t now_sub = now * kSubClocks;
    while (out.start + kSampleSub <= now_sub) {
        const uint64_t end = out.start + kSampleSub;
        const uint8_t p61 = port61();
        if ((p61 & 1) && !(out.last_port61 & 1)) pit2_gate_rising(out.start);
        out.last_port61 = p61;
        const int v = 128 + dsp_level(end) + speaker_level(out.start, end);
        out.block[out.fill++] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        out.start = end;
        ++out.produced;
        if (out.fill == kSoundBlockSamples) emit();
    }
    // The card's own events (block interrupts) fall between samples too.
    dsp_run(now_sub);
}

uint64_t sound_samples_out() { return out.produced; }

void set_sound_tap(SoundTap t) { tap = t; }

}  // namespace pc

// Sound figures on the machine model (virtual clock, no host):
//  - latency from sfx_play to the effect's first sample in the machine's
//    output, over many starting phases of the card's blocks: the sample's
//    own time in the stream, and the time its block is handed to the host;
//  - ten minutes of play-like load (frames paced at two per tick, the
//    ambient beat, shots, hits, explosions, the engine noise switching):
//    underruns counted by the model, the far heap and the process's memory
//    before and after.
//   bench_sound [MINUTES]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/emm.h"
#include "config/config.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "play_effects.h"
#include "pc/dsp.h"
#include "pc/sound_out.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "sound/sfx.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

namespace {

uint64_t samples_seen = 0;
uint64_t tap_origin = 0;        // stream index of the tap's first sample
int64_t first_loud = -1;        // index of the first sample away from silence
uint64_t first_loud_clock = 0;  // machine time its block reached the host

void tap(const uint8_t* s, size_t n, unsigned) {
    for (size_t i = 0; i < n && first_loud < 0; ++i)
        if (s[i] < 0x7C || s[i] > 0x84) {
            first_loud = static_cast<int64_t>(tap_origin + samples_seen + i);
            first_loud_clock = pc::clock();
        }
    samples_seen += n;
}

long rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void boot() {
    unsetenv("BLASTER");
    pc::Config config;
    pc::start(config, nullptr);
    emm_reset_state();
    kbd_reset_state();
    tick_reset_state();
    pbdig_reset_state();
    sfx_reset_state();
    cfg_set_audio_word(1);
    emm_initialize();
    sound_config_init();
    sfx_init();
    samples_seen = 0;
    first_loud = -1;
    // The tap gets whole blocks: its first is the one being filled now.
    tap_origin = pc::sound_samples_out() / pc::kSoundBlockSamples * pc::kSoundBlockSamples;
    pc::set_sound_tap(tap);
}

void latency() {
    std::vector<double> stream_ms, handoff_ms;
    for (int trial = 0; trial < 200; ++trial) {
        boot();
        tick_wait(2);
        spin_loop(static_cast<uint32_t>(trial) * 9973u);  // a different phase each time
        kbd_hit();
        first_loud = -1;
        const uint64_t at_samples = pc::sound_samples_out();
        const uint64_t at_clock = pc::clock();
        sfx_play(60);
        while (first_loud < 0 && pc::clock() - at_clock < pc::ms_to_clocks(500)) kbd_hit();
        if (first_loud < 0) {
            std::printf("sound: latency: effect never heard\n");
            return;
        }
        stream_ms.push_back((first_loud - static_cast<int64_t>(at_samples)) * 0.045);
        handoff_ms.push_back((first_loud_clock - at_clock) * 1000.0 / pc::kPitHz);
    }
    auto report = [](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        std::printf("sound: latency %s: mean %.1f ms, median %.1f ms, max %.1f ms (%zu trials)\n", what,
                    sum / v.size(), v[v.size() / 2], v.back(), v.size());
    };
    report("to the output stream", stream_ms);
    report("to the host hand-off", handoff_ms);
}

void long_run(double minutes) {
    boot();
    const uint32_t frames = static_cast<uint32_t>(minutes * 60 * 36.4);
    uint32_t heap_before = 0;
    long rss_before = 0;
    uint32_t fired = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        if (f == 2000) {
            heap_before = farcoreleft();
            rss_before = rss_kb();
        }
        play_effects_frame(f);
        fired += 1;
        kbd_hit();
        frame_pace();
    }
    std::printf("sound: %.1f min of play (%u frames, %.1f s of machine time): underruns %llu, "
                "interrupts %u, far heap %u -> %u bytes, process memory %ld -> %ld KB\n",
                minutes, fired, pc::clock() / double(pc::kPitHz),
                static_cast<unsigned long long>(pc::sound_underruns()), pbdig.irq_count, heap_before,
                farcoreleft(), rss_before, rss_kb());
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (chdir(KESTRION_GAME_DIR) != 0) {
        std::printf("sound: cannot enter %s\n", KESTRION_GAME_DIR);
        return 1;
    }
    latency();
    long_run(minutes);
    return 0;
}

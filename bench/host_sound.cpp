// Sound through the window host's real path: the machine attached to the SDL
// host (dummy video, the audio driver named or SDL's choice), playing the
// game's effects at about the rates of play for some minutes of wall time.
// Reports what the host did to the stream: samples dropped, the device's
// underruns, and the latency the host adds to the machine's own: the wait of
// each block in the host's queue, from the machine's hand-off to the device's
// callback taking its first sample (the device's own buffer comes on top).
//   bench_host_sound [MINUTES] [AUDIO-DRIVER]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/emm.h"
#include "config/config.h"
#include "game_copy.h"
#include "host/audio.h"
#include "host/common/audio_queue.h"
#include "host/common/options.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "play_effects.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "sound/sfx.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

#ifndef KESTRION_HAVE_SDL
int main() {
    std::printf("host sound: built without the SDL host; nothing to measure\n");
    return 0;
}
#else
#include "host/sdl/sdl_host.h"

namespace {

// Frames paced as the game paces them, the effects fired at about the
// rates of play.
void play(double minutes) {
    const uint32_t frames = static_cast<uint32_t>(minutes * 60 * 36.4);
    for (uint32_t f = 0; f < frames; ++f) {
        play_effects_frame(f);
        kbd_hit();
        frame_pace();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 10.0;
    const std::string driver = argc > 2 ? argv[2] : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!driver.empty()) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    const char* label = driver.empty() ? "default" : driver.c_str();
    const std::string dir = game_copy();
    if (chdir(dir.c_str()) != 0) return 1;
    unsetenv("BLASTER");

    host::Options options;
    static host::SdlHost sdl;
    std::string error;
    if (!sdl.open(options, error)) {
        std::printf("host sound (%s): %s\n", label, error.c_str());
        return 1;
    }
    if (host::audio_device_rate() == 0) {
        std::printf("host sound (%s): no audio device opened\n", label);
        sdl.finish();
        return 0;
    }
    pc::start(host::make_config(options, host::local_now()), &sdl);
    emm_reset_state();
    kbd_reset_state();
    tick_reset_state();
    pbdig_reset_state();
    sfx_reset_state();
    cfg_set_audio_word(1);
    emm_initialize();
    sound_config_init();
    sfx_init();
    play(minutes);
    const unsigned frames = host::audio_device_buffer_frames(), rate = host::audio_device_rate();
    const std::string device = host::audio_device_description();
    sdl.finish();

    const host::QueueWaits w = host::audio_device_waits();
    const double device_ms = rate ? 1000.0 * frames / rate : 0;
    const double measured = host::audio_device_measured_rate();
    std::printf("host sound (%s): %.1f min of play: %llu samples dropped (%llu of them while the device stood "
                "still), %llu underruns; device buffer %u frames at %u Hz (%.1f ms), the device started %.1f ms "
                "after opening, its clock measured at %.1f Hz (%+.2f%%)\n",
                label, minutes, static_cast<unsigned long long>(host::audio_device_dropped()),
                static_cast<unsigned long long>(host::audio_device_dropped_stalled()),
                static_cast<unsigned long long>(host::audio_device_underruns()), frames, rate, device_ms,
                host::audio_device_start_ms(), measured, rate && measured > 0 ? 100.0 * (measured / rate - 1) : 0.0);
    std::printf("host sound (%s): latency the host adds (hand-off to the device's callback) over %llu blocks: "
                "min %.1f ms, median %.1f ms, 99%% %.1f ms, worst %.1f ms; the device's buffer adds %.1f ms (%s)\n",
                label, static_cast<unsigned long long>(w.count), w.min_ns / 1e6, w.quantile_ms(0.5),
                w.quantile_ms(0.99), w.max_ns / 1e6, device_ms, device.c_str());
    std::fflush(stdout);
    _exit(0);  // the machine's exit handlers belong to the game, not to this bench
}
#endif  // KESTRION_HAVE_SDL

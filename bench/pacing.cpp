// Whole-program measurement: the game in the SDL host (SDL's dummy video and
// audio drivers unless others are set) for 30 seconds of play, reporting the
// intervals between frames and the processor time the process used.
//   bench_pacing [SECONDS] [headless]
// With "headless" the same game runs on the headless host's virtual clock,
// which shows what the pacer does apart from any real-time host.
// Frames are seen by wrapping the frame pacer at link time
// (-Wl,--wrap=_Z10frame_pacev): every call records the wall time at which it
// returned.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/program.h"
#include "game_copy.h"
#include "host/common/options.h"
#include "pc/machine.h"
#include "svcs/abort.h"

#ifndef KESTRION_HAVE_SDL
// The pacer passes straight through when the build has no window host.
extern "C" uint16_t __real__Z10frame_pacev() __attribute__((weak));
extern "C" uint16_t __wrap__Z10frame_pacev() { return __real__Z10frame_pacev ? __real__Z10frame_pacev() : 0; }
int main() {
    std::printf("pacing: built without the SDL host; nothing to measure\n");
    return 0;
}
#else
#include "host/headless/headless.h"
#include "host/sdl/sdl_host.h"

using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point started;
double run_seconds = 30;
host::SdlHost* sdl = nullptr;
std::vector<Clock::time_point> frames;
std::vector<uint64_t> frame_clocks;  // machine time of each frame
bool first_frame_seen = false;
Clock::time_point first_frame;
double cpu_at_first_frame = 0;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void close_program() { svcs_abort(20); }

void report() {
    const Clock::time_point end = Clock::now();
    const double cpu = cpu_seconds();
    const double wall = std::chrono::duration<double>(end - started).count();
    const host::SdlHost::Stats shown = sdl ? sdl->stats() : host::SdlHost::Stats{};
    if (sdl) sdl->finish();
    std::printf("pacing: %llu pictures taken (%llu shown), %.2f ms each on average (%.2f in the picture "
                "conversion); the longest hold-up of one PC call %.2f ms\n",
                static_cast<unsigned long long>(shown.presents), static_cast<unsigned long long>(shown.uploads),
                shown.presents ? shown.total_ms / shown.presents : 0.0,
                shown.presents ? shown.render_ms / shown.presents : 0.0, shown.max_ms);
    std::printf("pacing: %.1f s in the SDL host, processor %.2f s (%.1f%% of one core)\n", wall, cpu,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    std::printf("pacing: the host slept %.0f times a second and read its events %.0f times a second\n",
                wall > 0 ? double(shown.sleeps) / wall : 0.0, wall > 0 ? double(shown.pumps) / wall : 0.0);
    if (frames.size() < 3) {
        std::printf("pacing: no frames seen (is the pacer wrapped with -Wl,--wrap=_Z10frame_pacev?)\n");
        return;
    }
    const double play = std::chrono::duration<double>(end - first_frame).count();
    std::printf("pacing: from the first frame on, processor %.1f%% of one core\n",
                play > 0 ? 100.0 * (cpu - cpu_at_first_frame) / play : 0.0);
    // Intervals once the pacer has settled: after the first five seconds of
    // play on the machine clock.
    std::vector<double> ms, machine_ms;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frame_clocks[i - 1] - frame_clocks[0] < 5 * pc::kPitHz) continue;
        ms.push_back(std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
        machine_ms.push_back(static_cast<double>(frame_clocks[i] - frame_clocks[i - 1]) * 1000.0 /
                             static_cast<double>(pc::kPitHz));
    }
    if (ms.empty()) {
        std::printf("pacing: %zu frames, too few to judge\n", frames.size());
        return;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))]; };
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= static_cast<double>(ms.size());
    double var = 0;
    for (double v : ms) var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / static_cast<double>(ms.size()));
    size_t within = 0;
    for (double v : ms) within += (v >= 24.5 && v <= 30.5);
    std::printf("pacing: %zu frames settled; interval median %.2f ms, mean %.2f, sd %.2f, 5%% %.2f, 95%% %.2f, "
                "min %.2f, max %.2f\n",
                ms.size(), pct(0.5), mean, sd, pct(0.05), pct(0.95), sorted.front(), sorted.back());
    std::printf("pacing: %.1f%% of intervals within 27.5 +- 3 ms; %.2f frames a second\n",
                100.0 * static_cast<double>(within) / static_cast<double>(ms.size()), 1000.0 / mean);
    // The same intervals on the machine clock: what the pacer itself did,
    // apart from the host's sleeping and presenting.
    size_t machine_within = 0;
    double machine_mean = 0, machine_var = 0;
    for (double v : machine_ms) {
        machine_within += (v >= 24.5 && v <= 30.5);
        machine_mean += v;
    }
    machine_mean /= static_cast<double>(machine_ms.size());
    for (double v : machine_ms) machine_var += (v - machine_mean) * (v - machine_mean);
    std::printf("pacing: on the machine clock: mean %.2f ms, sd %.2f, %.1f%% within 27.5 +- 3 ms\n", machine_mean,
                std::sqrt(machine_var / static_cast<double>(machine_ms.size())),
                100.0 * static_cast<double>(machine_within) / static_cast<double>(machine_ms.size()));
    if (std::getenv("KESTRION_PACING_DUMP")) {
        for (size_t i = 0; i < ms.size(); ++i) std::printf("%.2f %.2f\n", ms[i], machine_ms[i]);
    }
}


}  // namespace

// The pacer itself, reached through the linker's wrapping; weak so that the
// bench still links (and says it saw no frames) without the wrap.
extern "C" uint16_t __real__Z10frame_pacev() __attribute__((weak));
extern "C" uint16_t __wrap__Z10frame_pacev() {
    const uint16_t tick = __real__Z10frame_pacev ? __real__Z10frame_pacev() : 0;
    const Clock::time_point now = Clock::now();
    if (!first_frame_seen) {
        first_frame_seen = true;
        first_frame = now;
        cpu_at_first_frame = cpu_seconds();
    }
    frames.push_back(now);
    frame_clocks.push_back(pc::clock());
    return tick;
}

int main(int argc, char** argv) {
    if (argc > 1) run_seconds = std::atof(argv[1]);
    if (!(run_seconds > 0)) run_seconds = 30;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    frames.reserve(static_cast<size_t>(run_seconds * 40) + 100);
    frame_clocks.reserve(frames.capacity());
    const std::string dir = game_copy();
    if (chdir(dir.c_str()) != 0) return 1;

    host::Options options;
    options.seconds = run_seconds;
    std::string error;
    pc::Host* chosen = nullptr;
    if (argc > 2 && std::string(argv[2]) == "headless") {
        options.headless = true;
        options.out = dir;
        static host::HeadlessHost headless;
        if (!headless.open(options, error)) {
            std::fprintf(stderr, "bench_pacing: %s\n", error.c_str());
            return 1;
        }
        chosen = &headless;
        std::printf("pacing: on the headless host's virtual clock\n");
    } else {
        sdl = new host::SdlHost();
        if (!sdl->open(options, error)) {
            std::fprintf(stderr, "bench_pacing: %s\n", error.c_str());
            return 1;
        }
        chosen = sdl;
    }
    pc::start(host::make_config(options, host::local_now()), chosen);
    pc::set_close_handler(close_program);
    std::atexit(report);
    started = Clock::now();
    program_main();
}
#endif  // KESTRION_HAVE_SDL

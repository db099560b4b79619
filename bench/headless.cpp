// Whole-program measurement: one minute of machine time on the headless host
// (no script: the game plays on by itself), and the wall time it took.
//   bench_headless [SECONDS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/program.h"
#include "game_copy.h"
#include "host/common/options.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "svcs/abort.h"

namespace {

std::chrono::steady_clock::time_point started;
double machine_seconds = 60;
host::HeadlessHost* headless = nullptr;

void close_program() { svcs_abort(20); }

// Runs as an exit handler. Both clocks are read before finish(), so the host's closing work stays
// out of the wall time.
void report() {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double machine = static_cast<double>(pc::clock()) / static_cast<double>(pc::kPitHz);
    if (headless) headless->finish();
    // The goal scales with the run: 60 machine seconds must take under 1 s of wall time, 120 under
    // 2 s. A run that stops short of machine_seconds also gets the note.
    std::fprintf(stderr, "headless: %.1f s of machine time in %.3f s of wall time (%.0f x real time)%s\n", machine,
                 wall, wall > 0 ? machine / wall : 0.0,
                 machine >= machine_seconds && wall < machine_seconds / 60.0 ? "" : "  [goal: a minute in under a second]");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) machine_seconds = std::atof(argv[1]);
    // Text that is no number gives 0 from atof; the negated test turns that, negatives and NaN
    // into 60.
    if (!(machine_seconds > 0)) machine_seconds = 60;
    const std::string dir = game_copy();
    if (chdir(dir.c_str()) != 0) return 1;

    host::Options options;
    options.headless = true;
    options.seconds = machine_seconds;
    // Never deleted, since report still uses it during exit.
    headless = new host::HeadlessHost();
    std::string error;
    if (!headless->open(options, error)) {
        std::fprintf(stderr, "bench_headless: %s\n", error.c_str());
        return 1;
    }
    pc::start(host::make_config(options, 0), headless);
    pc::set_close_handler(close_program);
    // Registered only once the host is open, so a failed start prints no figures.
    std::atexit(report);
    // Taken last, leaving the directory copy and host set-up unmeasured.
    started = std::chrono::steady_clock::now();
    program_main();
}

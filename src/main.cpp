// Host entry point: host options, start of the PC model, then the program.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/program.h"
#include "host/common/options.h"
#include "host/headless/headless.h"
#include "config/debug.h"
#include "pc/machine.h"
#include "svcs/abort.h"
#ifdef KESTRION_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

#ifndef KESTRION_VERSION
#define KESTRION_VERSION "0"
#endif

namespace {

host::HeadlessHost* headless_host = nullptr;
#ifdef KESTRION_HAVE_SDL
host::SdlHost* sdl_host = nullptr;
#endif

// A closed window (or the end of a script) ends the program the way a
// confirmed exit does.
void close_program() { svcs_abort(20); }

void on_sigint(int) { pc::ctrl_c(); }

// Exit status of a run whose captures could not all be written.
constexpr int kCaptureFailed = 4;

// Runs after the program's own exit handlers, which were registered later.
// A capture that could not be written makes the run fail, whatever status
// the program ended with.
void finish_host() {
    std::fflush(stdout);
    if (headless_host && !headless_host->finish()) {
        std::fflush(nullptr);
        std::_Exit(kCaptureFailed);
    }
#ifdef KESTRION_HAVE_SDL
    if (sdl_host) sdl_host->finish();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    if (const int status = host::parse_options(argc, argv, options, stderr); status != 0) return status;
    if (options.help) {
        host::print_usage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrion %s\n", KESTRION_VERSION);
        return 0;
    }

    pc::Host* machine_host = nullptr;
    std::string error;
    if (options.headless) {
        headless_host = new host::HeadlessHost();
        if (!headless_host->open(options, error)) {
            std::fprintf(stderr, "kestrion: %s\n", error.c_str());
            return 2;
        }
        machine_host = headless_host;
    } else {
#ifdef KESTRION_HAVE_SDL
        sdl_host = new host::SdlHost();
        if (!sdl_host->open(options, error)) {
            std::fprintf(stderr, "kestrion: %s (--headless runs without a window)\n", error.c_str());
            return 1;
        }
        machine_host = sdl_host;
#else
        std::fprintf(stderr, "kestrion: built without a window; only --headless runs\n");
        return 2;
#endif
    }

    if (!pc::start(host::make_config(options, host::local_now()), machine_host)) {
        std::fprintf(stderr, "kestrion: the PC cannot start: %s\n", pc::start_error().c_str());
        return 1;
    }
    pc::set_close_handler(close_program);

    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);

    std::atexit(finish_host);
    dbg_setpath(argv[0]);  // the program's own path, for the debug log's banner
    program_main();
}

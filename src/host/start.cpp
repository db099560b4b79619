// Starting the machine for an executable: the host, the PC model, the close
// handler, Ctrl-C, and completing the captures when the process ends.
#include "host/start.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/common/journal.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "platform/platform.h"
#include "svcs/abort.h"
#ifdef KESTRION_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif
#ifdef KESTRION_HAVE_WEB
#include "host/web/web_host.h"
#endif

namespace host {

namespace {

HeadlessHost* headless_host = nullptr;
JournalHost* journal_host = nullptr;
#ifdef KESTRION_HAVE_SDL
SdlHost* sdl_host = nullptr;
#endif
#ifdef KESTRION_HAVE_WEB
WebHost* web_host = nullptr;
#endif

// A closed window (or the end of a script) ends the program the way a
// confirmed exit does.
void close_program() { svcs_abort(20); }

// Exit status of a run whose captures could not all be written.
constexpr int kCaptureFailed = 4;

// Runs after the program's own exit handlers, which were registered later.
// A capture that could not be written makes the run fail, whatever status
// the program ended with.
void finish_host() {
    std::fflush(stdout);
    const bool journal_written = !journal_host || journal_host->finish();
    if ((headless_host && !headless_host->finish()) || !journal_written) {
        std::fflush(nullptr);
        std::_Exit(kCaptureFailed);
    }
#ifdef KESTRION_HAVE_SDL
    if (sdl_host) sdl_host->finish();
#endif
#ifdef KESTRION_HAVE_WEB
    if (web_host) web_host->finish();
#endif
}

}  // namespace

int start_machine(const Options& options_in, const char* program) {
    pc::Host* machine_host = nullptr;
    std::string error;
    Options options = options_in;
    Journal journal;
    if (!options.record.empty() && !journal_path_usable(options.record, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 2;
    }
    if (!options.replay.empty()) {
        if (!load_journal(options.replay, journal, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 2;
        }
        // The journal's end ends the run, not a time of the host's own.
        if (options.seconds <= 0) options.seconds = kLongestRunSeconds;
    }
    if (options.headless) {
        headless_host = new HeadlessHost();
        if (!headless_host->open(options, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 2;
        }
        machine_host = headless_host;
    } else {
#if defined(KESTRION_HAVE_WEB)
        web_host = new WebHost();
        if (!web_host->open(options, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        machine_host = web_host;
#elif defined(KESTRION_HAVE_SDL)
        sdl_host = new SdlHost();
        if (!sdl_host->open(options, error)) {
            if (error.empty())
                std::fprintf(stderr, "%s: no display; use --headless\n", program);
            else
                std::fprintf(stderr, "%s: %s (--headless runs without a window)\n", program, error.c_str());
            return 1;
        }
        machine_host = sdl_host;
#else
        std::fprintf(stderr, "%s: built without a window; only --headless runs\n", program);
        return 2;
#endif
    }

    journal_host = new JournalHost(machine_host);
    pc::Config config = make_config(options, local_now(), platform::environment());
    if (!options.replay.empty()) {
        config = journal.config;
        config.realtime = false;
        config.data_dirs = options.data_dirs;
        std::function<void(const std::string&)> shot;
        if (headless_host) shot = [](const std::string& name) { headless_host->take_shot(name); };
        journal_host->replay(std::move(journal), shot);
        if (headless_host)
            journal_host->set_mono_shot([](const std::string& name) { headless_host->take_shot(name, true); });
    } else if (!options.record.empty()) {
        journal_host->record(options.record, config);
    }
    if (headless_host) headless_host->set_journal(journal_host);
#ifdef KESTRION_HAVE_SDL
    if (sdl_host) sdl_host->set_journal(journal_host);
#endif
    if (!pc::start(config, journal_host)) {
        std::fprintf(stderr, "%s: the PC cannot start: %s\n", program, pc::start_error().c_str());
        return 1;
    }
    pc::set_close_handler(close_program);

    // An interrupt, a termination request or a hang-up from the terminal or
    // the desktop ends the run the way a closed window does (Ctrl+C typed
    // into the window is a key of the PC's keyboard, not one of them).
    platform::on_end_request(JournalHost::close_from_signal);

    std::atexit(finish_host);
    return 0;
}

}  // namespace host

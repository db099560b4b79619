// Host entry point: host options, start of the PC model, then the program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/program.h"
#include "host/common/dirs.h"
#include "host/common/options.h"
#include "host/start.h"
#include "config/debug.h"
#ifdef KESTRION_HAVE_SDL
#include "host/sdl/sdl_video.h"
#endif

#ifndef KESTRION_VERSION
#define KESTRION_VERSION "0"
#endif

int main(int argc, char** argv) {
    host::Options options;
    if (const int status = host::parse_options(argc, argv, options, stderr); status != 0) return status;
    if (options.help) {
        host::print_usage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrion %s\n", KESTRION_VERSION);
#ifdef KESTRION_HAVE_SDL
        if (options.verbose) host::describe_video(options.renderer, stdout);
#endif
        return 0;
    }

    if (!options.headless) {
        // The window's own settings file first; the command line wins.
        host::Options with_settings;
        host::load_settings(with_settings, stderr);
        if (host::parse_options(argc, argv, with_settings, stderr) == 0) options = with_settings;
    }
    std::string error;
    if (!host::enter_game_dir(options, error)) {
        std::fprintf(stderr, "kestrion: %s\n", error.c_str());
        return 1;
    }

    if (const int status = host::start_machine(options, "kestrion"); status != 0) return status;
    dbg_setpath(argv[0]);  // the program's own path, for the debug log's banner
    program_main();
}

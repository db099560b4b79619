// Host entry point: host options, start of the PC model, then the program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/program.h"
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

    if (const int status = host::start_machine(options, "kestrion"); status != 0) return status;
    dbg_setpath(argv[0]);  // the program's own path, for the debug log's banner
    program_main();
}

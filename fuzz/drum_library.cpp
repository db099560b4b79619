// A drum-loop library: the input as a ".drl" file, every loop of it
// compiled by the preloading walk, one loop looked up through the library by
// name, and the song of them all played.
#include "music_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_sound();
    fuzz::FileGuard files;
    fuzz::write_input("fz.drl", data, size);
    try {
        fuzz::Running guard;
        rloop_library("fz", 1);
        rloop_get("B");
        fuzz::play_song();
    } catch (const fuzz::ProgramExit&) {
    }
    fuzz::end_input();
    return 0;
}

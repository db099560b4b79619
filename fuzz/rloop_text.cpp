// The drum-loop language: the input as a single-loop file, compiled in its
// two passes and then played as a song that comes back to it for ever.
#include "assets/db.h"
#include "music_support.h"
#include "pc/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_sound();
    fuzz::FileGuard files;
    fuzz::write_input("fz.rl", data, size);
    std::FILE* f = dos_fopen("fz.rl", "rb");
    try {
        fuzz::Running guard;
        skip_text_header(f);
        rloop_cache(f, "fz");
        fuzz::play_song();
    } catch (const fuzz::ProgramExit&) {
    }
    if (f) std::fclose(f);
    fuzz::end_input();
    return 0;
}

// The score file reader, with its older layouts and its sorting; then a game
// entered and saved after another copy of the game changed the file, so that
// the save reads it again and merges the entry into it.
#include <vector>

#include "fuzz_support.h"
#include "scores/hisc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("fuzz.dat", data, size);
    try {
        fuzz::Running guard;
        hisc_filename = "fuzz.dat";
        hisc_init();
        std::vector<uint8_t> changed(data, data + size);
        changed.push_back(0x5A);  // never the bytes this copy read or wrote
        fuzz::write_input("fuzz.dat", changed.data(), changed.size());
        HiscRecord entry{};
        entry.score = 4321;
        entry.wave = 2;
        hisc_count_game();
        hisc_enter(entry);
        hisc_save();
    } catch (const fuzz::ProgramExit&) {
    }
    hisc_reset_state();
    return 0;
}

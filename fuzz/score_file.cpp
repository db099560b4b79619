// The score file reader, with its older layouts and its sorting.
#include "fuzz_support.h"
#include "scores/hisc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("fuzz.dat", data, size);
    try {
        fuzz::Running guard;
        hisc_filename = "fuzz.dat";
        hisc_init();
    } catch (const fuzz::ProgramExit&) {
    }
    hisc_reset_state();
    return 0;
}

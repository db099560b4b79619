// The settings file reader.
#include "config/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("fuzz.cfg", data, size);
    try {
        fuzz::Running guard;
        // cfg_read takes no name, so cfg_setname has to point it at the file just written before
        // the read.
        cfg_setname("fuzz.cfg");
        cfg_defaults();
        cfg_read();
    } catch (const fuzz::ProgramExit&) {
    }
    return 0;
}

// The settings file reader; then the write at exit after another copy of the
// game changed the file, which merges this copy's changed fields into it.
#include <vector>

#include "config/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("fuzz.cfg", data, size);
    try {
        fuzz::Running guard;
        cfg_setname("fuzz.cfg");
        cfg_defaults();
        cfg_read();
        // Another copy's change: a byte of the sound block, past the header.
        std::vector<uint8_t> changed(data, data + size);
        if (changed.size() > 30) changed[30] ^= 1;
        fuzz::write_input("fuzz.cfg", changed.data(), changed.size());
        cfg_set_audio_word(uint16_t(cfg_audio_word() ^ 2));
        cfg_settings.key2[3] = 0x39;
        cfg_write();
    } catch (const fuzz::ProgramExit&) {
    }
    return 0;
}

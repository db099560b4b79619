// The environment variables the program parses: the input split at NUL bytes
// into the values of "BLASTER", "_DEBUG" and "ZAMSOUND" (those without a
// value are unset), read the way start-up reads them: the debug console,
// then the sound card and the audio flags.
#include <string>
#include <vector>

#include "config/config.h"
#include "config/debug.h"
#include "fuzz_support.h"
#include "pc/testing.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "svcs/kbd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const names[3] = {"BLASTER", "_DEBUG", "ZAMSOUND"};
    std::vector<std::string> values;
    if (size > 0) values.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            values.emplace_back();
        } else {
            values.back().push_back(char(data[i]));
        }
    }
    fuzz::fresh_machine();
    for (size_t i = 0; i < 3; ++i) {
        if (i >= values.size()) {
            pc::dos_setenv(names[i], nullptr);
            continue;
        }
        // A log file that "_DEBUG" names stays in the fuzzer's folder.
        if (i == 1) {
            for (char& c : values[i])
                if (c == '/') c = '_';
        }
        pc::dos_setenv(names[i], values[i].c_str());
    }
    kbd_reset_state();
    try {
        fuzz::Running guard;
        dbg_reset_state();
        dbg_init();
        dbg_printf("fuzz %d\n", 1);
        cfg_defaults();
        sound_config_init();
    } catch (const fuzz::ProgramExit&) {
    }
    pbdig_shutdown();
    pbdig_reset_state();
    dbg_reset_state();
    kbd_reset_state();
    return 0;
}

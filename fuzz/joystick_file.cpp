// The joystick's settings file reader.
#include "fuzz_support.h"
#include "pc/machine.h"
#include "svcs/joy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("joystick.ksn", data, size);
    try {
        fuzz::Running guard;
        joy_reset_state();
        joy_init();
        // Whatever the file held, readings with it must not fail.
        pc::joy_input(-1, 1, 3);
        joy_read();
        pc::joy_input(1, -1, 0);
        joy_read();
    } catch (const fuzz::ProgramExit&) {
    }
    return 0;
}

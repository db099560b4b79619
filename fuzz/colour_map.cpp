// The colour map file, then a whole screen presented through it.
#include <cstring>

#include "fuzz_support.h"
#include "pc/dos.h"
#include "vector/mono.h"
#include "vector/present.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("ksncolor.xxx", data, size);
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);
    static uint8_t map[VEC_BYTES];
    static uint8_t screen[VEC_BYTES];
    // The pattern is i * 37 cut to a byte: 0, 37, 74 and so on up to 222, then 259 wraps to 3, so
    // neighbouring bytes differ.
    for (size_t i = 0; i < sizeof screen; ++i) screen[i] = uint8_t(i * 37);
    vec_colour_map = map;
    uint8_t* saved = vec_buffer;
    vec_buffer = screen;
    try {
        fuzz::Running guard;
        vec_colour_map_load();
        vec_present_all();
    } catch (const fuzz::ProgramExit&) {
    }
    // Reached after a caught exit as well, so neither global still points at these arrays
    // afterwards.
    vec_buffer = saved;
    vec_colour_map = nullptr;
    return 0;
}

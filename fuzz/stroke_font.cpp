// The stroke font loader and the drawing of every character it indexes.
#include "fuzz_support.h"
#include "pc/dos.h"
#include "vector/mono.h"
#include "vector/shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("font.f", data, size);
    VecFont font{};
    try {
        fuzz::Running guard;
        font_load(&font, "font.f");
        for (int c = 32; c < 128; c++) vec_glyph(320, 240, c);
    } catch (const fuzz::ProgramExit&) {
    }
    farfree(font.index);
    farfree(font.data);
    return 0;
}

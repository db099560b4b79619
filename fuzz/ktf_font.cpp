// A .ktf font file, loaded and every character drawn.
#include "fuzz_screen.h"
#include "fuzz_support.h"
#include "vgaprn/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::screen_256();
    fuzz::write_input("f.ktf", data, size);
    // Zeroed and declared outside the try, so that vgaprn_font_free gets a defined font even when
    // the loading ends early in a ProgramExit.
    vgaprn_shapefont font{};
    try {
        fuzz::Running guard;
        loadktf(&font, "f");
        vgaprn_font_shapes(&font, nullptr);
        fuzz::draw_all_characters();
    } catch (const fuzz::ProgramExit&) {
    }
    vgaprn_font_free(&font);
    return 0;
}

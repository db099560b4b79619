// The .gsk index of a shape archive, read by the archive and by the shape
// font loader, with a fixed data file behind it.
#include "assets/loadat.h"
#include "assets/vgashap.h"
#include "fuzz_screen.h"
#include "fuzz_support.h"
#include "vgaprn/font.h"

namespace {
const uint8_t kData[] = {8, 0, 'K', 'S', 'H', 'P', 1, 0, 0, 0,  // header block
                         3, 0, 2, 0, 15, 1, 0, 0, 10, 15,       // a shape at 10
                         1, 0, 1, 0, 15, 9, 9, 9};              // one at 20
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::screen_256();
    fuzz::write_input("arch.gsk", data, size);
    fuzz::write_input("arch.gso", kData, sizeof kData);
    fuzz::write_input("arch.fnt", reinterpret_cast<const uint8_t*>("W8\nH10\n"), 7);
    try {
        fuzz::Running guard;
        loadat("arch");
        int16_t num;
        for (int16_t r = loadat_findfirst(&num); r == 0; r = loadat_findnext(&num)) {
            uint8_t* s = nullptr;
            loadat_loadnum(num, &s);
            vgashap_drawt(0, 0, s);
            farfree(s);
        }
    } catch (const fuzz::ProgramExit&) {
    }
    loadat_close();
    vgaprn_shapefont font{};
    try {
        fuzz::Running guard;
        vgaprn_font_shapes(&font, "arch");
        fuzz::draw_all_characters();
    } catch (const fuzz::ProgramExit&) {
    }
    vgaprn_font_free(&font);
    return 0;
}

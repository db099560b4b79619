// The .fnt description of a shape font, with a fixed index and glyph file.
#include "fuzz_screen.h"
#include "fuzz_support.h"
#include "vgaprn/font.h"

namespace {
const char kIndex[] = "A _65 : 10\nB _66 : 16\nlow _0 : 10\nhigh _255 : 10\n";
// The numbers after the colons in kIndex fall on bytes of this table: 10 is where 1, 0, 2, 0, 15,
// 7 starts and 16 where 2, 0, 1, 0, 3, 4 starts, so moving bytes here means changing the index
// too.
const uint8_t kGlyphs[] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 15, 7, 2, 0, 1, 0, 3, 4};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::screen_256();
    fuzz::write_input("f.fnt", data, size);
    fuzz::write_input("f.gsk", reinterpret_cast<const uint8_t*>(kIndex), sizeof kIndex - 1);
    fuzz::write_input("f.gso", kGlyphs, sizeof kGlyphs);
    vgaprn_shapefont font{};
    try {
        fuzz::Running guard;
        vgaprn_font_shapes(&font, "f");
        fuzz::draw_all_characters();
    } catch (const fuzz::ProgramExit&) {
    }
    vgaprn_font_free(&font);
    return 0;
}

// The .gso data of a shape archive behind a fixed index, loaded whole as an
// art list and each shape drawn; the same file as a shape font's glyphs.
#include "assets/loadat.h"
#include "assets/vgashap.h"
#include "fuzz_screen.h"
#include "fuzz_support.h"
#include "vgaprn/font.h"

namespace {
const char kIndex[] = "shape index\r\na @0 _32 : 2\r\nb @1 _65 : 10\r\nc @2 _66 : 40\r\nd @5 _67 : 300\r\n";
const char kFnt[] = "W8\nH10\nF32\nN96\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::screen_256();
    fuzz::write_input("arch.gso", data, size);
    fuzz::write_input("arch.gsk", reinterpret_cast<const uint8_t*>(kIndex), sizeof kIndex - 1);
    fuzz::write_input("arch.fnt", reinterpret_cast<const uint8_t*>(kFnt), sizeof kFnt - 1);
    artlist list{};
    try {
        fuzz::Running guard;
        artlist_load("arch", &list);
        for (int16_t i = 0; i < 6; ++i) {
            const uint8_t* s = artlist_get(&list, i);
            // The index defines @0, @1, @2 and @5, yet the loop also asks for 3 and 4; a null
            // answer is passed over.
            if (s == nullptr) continue;
            // With hotspots, 4 bytes stand before the shape itself and are stepped over.
            const uint8_t* shape = list.hotspot ? s + 4 : s;
            vgashap_draw(10, 10, shape);
            vgashap_erase(300, 190, shape);
        }
    } catch (const fuzz::ProgramExit&) {
    }
    loadat_close();
    // Runs after a caught exit too. The zeroed list keeps shapes null if the load ended before
    // making the table, and the shapes go before the table that points at them.
    if (list.shapes != nullptr) {
        for (uint16_t i = 0; i < list.count; ++i) farfree(list.shapes[i]);
        farfree(list.shapes);
    }
    // A second guarded run, so that an exit in the art list does not keep the same file from being
    // read as glyphs.
    vgaprn_shapefont font{};
    try {
        fuzz::Running guard;
        vgaprn_font_shapes(&font, "arch");
        vgaprn_proportional = 1;
        fuzz::draw_all_characters();
    } catch (const fuzz::ProgramExit&) {
    }
    vgaprn_font_free(&font);
    return 0;
}

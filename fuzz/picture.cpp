// The picture reader in both forms: header, line table and line streams.
#include <vector>

#include "assets/rixfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("pic.lcr", data, size);
    std::vector<uint8_t> block(320 * 200), palette(768);
    try {
        fuzz::Running guard;
        rixfile_open("pic.lcr");
        rixfile_palette(palette.data());
        rixfile_getblock(0, 0, 320, 200, block.data());
        rixfile_getpixel(5, 5);
    } catch (const fuzz::ProgramExit&) {
    }
    rixfile_close();
    return 0;
}

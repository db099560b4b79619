// The temporary file of a screen save, read back by the restore.
#include <cstring>

#include "assets/vgazip.h"
#include "fuzz_screen.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::screen_256();
    fuzz::write_input("save.tmp", data, size);
    static const char kName[] = "save.tmp";
    uint8_t* handle = static_cast<uint8_t*>(farmalloc(50));
    if (handle == nullptr) return 0;
    std::memset(handle, 0, 50);
    // The handle is built by hand: byte 0 holds the kind, and the file name follows in bytes 1 to
    // 9 with its closing NUL, well within the 50 bytes.
    handle[0] = VGAZIP_FILE;
    std::memcpy(handle + 1, kName, sizeof kName);
    try {
        fuzz::Running guard;
        vgazip_restore(handle);
    } catch (const fuzz::ProgramExit&) {
    }
    return 0;
}

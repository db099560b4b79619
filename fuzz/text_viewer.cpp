// The text file viewer: any file loaded, shown, scrolled every way and
// printed, with keys from a fixed round of every viewer key.
#include "fuzz_support.h"
#include "pc/dos.h"
#include "svcs/kbd.h"
#include "vgaprn/viewer.h"

namespace {

const int16_t kKeys[] = {KEY_END,   KEY_RIGHT,      KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, KEY_DOWN, KEY_PGUP,
                         KEY_PGDN,  KEY_LEFT,       KEY_CTRL_LEFT,  KEY_HOME,       KEY_HOME, KEY_UP,
                         'p',       'x',            KEY_ENTER,      'P',            KEY_ESC,  KEY_ESC};
size_t next_key = 0;
unsigned polls = 0;

// A key is waiting at every seventh look, so that some redraws are cut short
// and finished later.
int16_t fuzz_kbhit() { return ++polls % 7 == 0; }
int16_t fuzz_getkey() {
    return next_key < sizeof kKeys / sizeof kKeys[0] ? kKeys[next_key++] : KEY_ESC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    fuzz::write_input("fuzz.txt", data, size);
    REGS r{};
    r.x.ax = 0x0003;
    int86(0x10, &r, &r);
    filevue_kbhit = fuzz_kbhit;
    filevue_getkey = fuzz_getkey;
    next_key = 0;
    polls = 0;
    try {
        fuzz::Running guard;
        filevue("fuzz.txt");
    } catch (const fuzz::ProgramExit&) {
    }
    filevue_free();
    return 0;
}

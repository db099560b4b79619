// The program's frames, counted for the page's tests: the page's build wraps
// the frame pacer (at link time), and every frame it paces adds one to the
// host's figures.  The program itself is not changed.
#include <cstdint>

#include "host/web/web_page.h"

extern "C" uint16_t __real__Z10frame_pacev();
extern "C" uint16_t __wrap__Z10frame_pacev() {
    const uint16_t tick = __real__Z10frame_pacev();
    host::web_stats().frames += 1;
    return tick;
}

// Ctrl-C and Ctrl-Break.  A break is noted at once (from a signal handler or
// from the keyboard's interrupt) and delivered as a software interrupt at the
// next PC call that is not inside an interrupt handler, the way DOS looks for
// a break between the program's calls.
#include "pc/ctrlbreak.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "pc/bus.h"

namespace pc {
namespace {

std::atomic<bool> ctrl_c_pending{false};
std::atomic<bool> break_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flags are set from a signal handler");

// DOS's own Ctrl-C handler: ends the program through the standard exit, so
// that the exit handlers run as for any other end.
void dos_ctrl_c() {
    std::fflush(stdout);
    std::exit(kCtrlCExitStatus);
}

void advance(uint64_t) {
    if (in_interrupt()) return;
    if (break_pending.exchange(false)) {
        // The BIOS's own int 1Bh does nothing but leave the break for DOS,
        // which takes it as a Ctrl-C.
        if (getvect(0x1B)) call_vector(0x1B);
        else ctrl_c_pending = true;
    }
    if (ctrl_c_pending.exchange(false)) call_vector(0x23);
}

void reset(const Config&) {
    ctrl_c_pending = false;
    break_pending = false;
    set_bios_vector(0x23, dos_ctrl_c);
}

const bool registered = register_device({"ctrl-break", reset, advance, nullptr});

}  // namespace

void ctrl_c() { ctrl_c_pending.store(true); }
void ctrl_break() { break_pending.store(true); }

}  // namespace pc

// Ctrl-C and Ctrl-Break.  A break is noted at once (from a signal handler or
// from the keyboard's interrupt) and delivered as a software interrupt when
// the machine next settles outside an interrupt handler, the way DOS looks
// for a break between the program's calls.
#include "pc/ctrlbreak.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "pc/bus.h"
#include "pc/devices.h"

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

// A pending flag is cleared as it is taken, so a press that arrives while
// its handler runs is seen the next time.
bool take(std::atomic<bool>& flag) {
    return flag.load(std::memory_order_relaxed) && flag.exchange(false);
}

void advance(uint64_t) {
    if (in_interrupt()) return;
    if (take(break_pending)) {
        // The BIOS's own int 1Bh does nothing but leave the break for DOS,
        // which takes it as a Ctrl-C.
        if (getvect(0x1B)) call_vector(0x1B);
        else ctrl_c_pending = true;
    }
    if (take(ctrl_c_pending)) call_vector(0x23);
}

void reset(const Config&) {
    ctrl_c_pending = false;
    break_pending = false;
    set_bios_vector(0x23, dos_ctrl_c);
}

}  // namespace

const Device kCtrlBreak = {"ctrl-break", reset, advance, nullptr};

// From a signal handler only the flag is touched: the machine settles at
// least every few dozen microseconds of machine time and sees it then.
void ctrl_c() { ctrl_c_pending.store(true); }

void ctrl_break() {
    break_pending.store(true);
    attention();
}

}  // namespace pc

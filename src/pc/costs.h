// The machine time that the PC model charges for each kind of PC call.
//
// The model runs no processor: the program is native code, and the only time
// that passes inside the machine is what these costs say (plus what a host's
// clock adds).  Costs are in 1/64 of a PIT clock (one PIT clock is 0.838 us),
// so that the calibrated empty loop can cost less than one clock an iteration.
//
// The figures are those of a fast 486-class machine with an ISA bus:
//  - a port access is one ISA I/O cycle, about 0.84 us;
//  - a byte written to or read from video memory, about 0.2 us;
//  - a BIOS or DOS service call, about 10 us;
//  - a tick read through int 1Ah, about 1.7 us;
//  - one iteration of the calibrated empty loop, about 26 ns.
//
// The last two set how the frame pacer settles: it spins a loop between the
// two frames of a tick, growing the loop by 5 iterations for every tick read
// while it waits and by 100 after each wait, and shrinking it by a fifth when
// a tick ends early.  A loop of about 27.5 ms is reached a few seconds after
// start, and from then on the frames come at two per tick, 27.5 ms apart on
// average.  The loop keeps growing until a tick ends early, shrinks by a
// fifth and grows back: the time a wait adds to the loop (5 iterations per
// read) against the time the wait takes (one read) sets how fast it grows
// back.  A tick read worth 64 iterations brings it back within a tick or two
// without overshooting, and in the game about 80% of the intervals are
// within 27.5 +- 3 ms; the rest fall in those recoveries (20 to 35 ms).
// tests/pc runs the pacer on the model; bench_pacing measures the game.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint64_t kCostUnit = 64;                 // cost units per PIT clock
constexpr uint64_t kPortCost = 64;                 // inportb / outportb: 1 clock
constexpr uint64_t kVideoByteCost = 16;            // pokeb / peekb: 1/4 clock
constexpr uint64_t kServiceCost = 12 * kCostUnit;  // int86 of a BIOS/DOS service
constexpr uint64_t kTickReadCost = 2 * kCostUnit;  // int 1Ah
constexpr uint64_t kSpinCost = 2;                  // one spin_loop iteration: 1/32 clock
constexpr uint64_t kConsoleByteCost = 64;          // each byte of console output

// PC calls that only spend time are batched: the host is synced, the
// devices advanced and interrupts delivered at least every this many clocks
// of machine time (54 us), at every device event, and at once after an
// interrupt request or an end of interrupt.
constexpr uint64_t kSettleClocks = 64;

}  // namespace pc

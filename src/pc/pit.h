// The programmable interval timer as far as the program reaches it: the
// control word port 43h and the counters' ports 40h..42h.  Channel 2 drives
// the PC speaker; its gate is bit 0 of port 61h.  Channel 0 runs at the BIOS
// tick rate (divisor 65536) and is not reprogrammed by anything in the
// machine; its count reads follow the machine clock.
#pragma once

#include <cstdint>

namespace pc {

// Sound timing is reckoned in sub-clocks, a millionth of a machine clock, so
// that the card's microsecond sample periods fall on whole numbers.
constexpr uint64_t kSubClocks = 1000000;

// Output of channel 2 now (what bit 5 of port 61h shows).
bool pit_out2();

// The count last loaded into channel 2 (1..65536) and its counting mode.
uint32_t pit2_divisor();
int pit2_mode();

// Mean level (0..1) of channel 2's output over [from, to), in sub-clocks
// (machine clocks times kSubClocks), with the gate high throughout.
double pit2_mean_out(uint64_t from, uint64_t to);
// The gate of channel 2 went from low to high at `sub` (sub-clocks): the
// count starts again.
void pit2_gate_rising(uint64_t sub);

}  // namespace pc

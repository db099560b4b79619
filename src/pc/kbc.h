// Inside the PC model: the keyboard controller and system control port 61h.
#pragma once

#include <cstdint>

namespace pc {

// The value last written to port 61h (bit 0 speaker gate, bit 1 speaker
// data, bit 7 keyboard acknowledge), for the speaker.
uint8_t port61();

}  // namespace pc

// Inside the PC model: where the mouse driver's interrupt vector points, so
// that int 21h AH = 35h and CPU reads of that address show what a program
// looking for the driver expects.
#pragma once

#include <cstdint>

namespace pc {

// The segment and offset that the vector of int 33h points at: the driver's
// entry, or the BIOS's dummy IRET when there is no mouse.  False when the
// vector is null or points at a handler the model does not know.
bool mouse_vector_address(uint16_t& segment, uint16_t& offset);
// A byte of memory at that address (`linear` = segment x 16 + offset).
// False for an address that is not the driver's.
bool mouse_code_byte(uint32_t linear, uint8_t& value);

}  // namespace pc

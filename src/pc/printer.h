// Inside the PC model: the printer on LPT1.  Every byte printed, through the
// BIOS printer service (int 17h), the parallel port's strobe (378h-37Ah) or a
// DOS service that writes to PRN, goes to the host (Host::printer_out).
#pragma once

#include <cstdint>

namespace pc {

// Prints one byte; false when the host could not keep it (the printer then
// reports an I/O error).
bool printer_write(uint8_t byte);

}  // namespace pc

// Inside the PC model: how devices and services plug into the machine.
// Each device is one file with its own state; it registers itself at static
// initialisation with a `Device` record and maps the ports and interrupt
// services it decodes when the machine starts.
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {

using PortRead = uint8_t (*)(uint16_t port);
using PortWrite = void (*)(uint16_t port, uint8_t value);
// Decode ports first..last (inclusive).  Unmapped ports read FFh and ignore
// writes, as an empty bus does.
void map_ports(uint16_t first, uint16_t last, PortRead read, PortWrite write);

// A BIOS or DOS service reached through int86/int86x.  `s` is never null
// (int86 passes a zeroed one).
using Service = void (*)(REGS& r, SREGS& s);
void map_service(int intno, Service service);

// Interrupt request lines 0..15 of the two cascaded controllers.  A raised
// line is delivered, at the next PC call with interrupts enabled, by calling
// the handler in the vector table (IRQ 0-7 -> int 08h-0Fh, 8-15 -> 70h-77h).
void raise_irq(int line);
void lower_irq(int line);

// Machine time spent by the current PC call (in PIT clocks).
void charge(uint64_t clocks);

struct Device {
    const char* name;
    // Power-on state for a fresh machine; map ports and services here.
    void (*reset)(const Config& config);
    // Called at every PC call with the machine time reached (may be null).
    void (*advance)(uint64_t now);
    // Machine time of the device's next own event, or UINT64_MAX (may be null).
    uint64_t (*next_event)();
};
// Register at static initialisation:
//   static const bool registered = pc::register_device({"vga", reset, advance, next});
bool register_device(const Device& device);

}  // namespace pc

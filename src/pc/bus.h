// Inside the PC model: how devices and services plug into the machine.
// Each device is one file with its own state and a `Device` record; the
// machine lists them once (machine.cpp) and resets them in that order when it
// starts, and each maps the ports and interrupt services it decodes then.
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {

using PortRead = uint8_t (*)(uint16_t port);
using PortWrite = void (*)(uint16_t port, uint8_t value);
// Decode ports first..last (inclusive).  Unmapped ports read FFh and ignore
// writes, as an empty bus does.  While the machine starts, a port that another
// device decodes already stays with it, and the start fails (start_error
// names both).  Once it runs, a mapping replaces what was there (test taps).
void map_ports(uint16_t first, uint16_t last, PortRead read, PortWrite write);

// A BIOS or DOS service reached through int86/int86x.  `s` is never null
// (int86 passes a zeroed one).  One device a service, as with ports.
using Service = void (*)(REGS& r, SREGS& s);
void map_service(int intno, Service service);

// Interrupt request lines 0..15 of the two cascaded controllers.  A raised
// line is delivered, at the next PC call with interrupts enabled, by calling
// the handler in the vector table (IRQ 0-7 -> int 08h-0Fh, 8-15 -> 70h-77h).
void raise_irq(int line);
void lower_irq(int line);

// Machine time spent by the current PC call (in PIT clocks).
void charge(uint64_t clocks);
// Asks the machine to settle (sync the host, advance the devices, deliver
// interrupts) at the next PC call.  PC calls otherwise settle when a
// device's next event or kSettleClocks of machine time has been reached, so
// a device whose state changed at a port access and that has something due
// sooner than that calls this (raise_irq does it by itself).
void attention();

struct Device {
    const char* name;
    // Power-on state for a fresh machine; map ports and services here.
    void (*reset)(const Config& config);
    // Called at every PC call with the machine time reached (may be null).
    void (*advance)(uint64_t now);
    // Machine time of the device's next own event, or UINT64_MAX (may be null).
    uint64_t (*next_event)();
};
// Starts the machine with its own devices and then `extra` ones (tests of
// the bus build machines with a device of their own).
bool start_with(const Config& config, Host* host, const Device* const* extra, size_t extra_count);

// --- the machine core, for devices and services ------------------------------
// The entry of every PC call: spends `cost` (in 1/64 PIT clocks, see costs.h),
// lets the host catch up, advances the devices (stepping through their own
// events on the way) and delivers pending interrupts when they are enabled.
void pc_call(uint64_t cost64);
// A wait inside a BIOS or DOS service (a key wait): the machine has nothing to
// do until the next device event or input; interrupts are taken meanwhile
// whatever the program's flag says, as the BIOS enables them while it waits.
void idle();
// Runs the handler in the vector table for `intno` as an interrupt does:
// interrupts off while it runs, the flag restored when it returns; a null
// vector does nothing.
void call_vector(int intno);
// The model's own handler of `intno`, that start() put into the table.
void set_bios_vector(int intno, isr handler);
bool interrupts_enabled();  // the program's interrupt flag
bool in_interrupt();        // a handler called by the model is running
// Interrupt controllers, for devices that pace themselves by them.
bool irq_in_service(int line);
// The BIOS data area at segment 40h (256 bytes; also reached through
// peekb/pokeb(0x40, offset)).  The tick count at 6Ch is kept current.
uint8_t* bda();
// Marks the screen as changed (bumps screen_generation).
void screen_changed();
// A mode set: windows handed out before it no longer show on the screen.
void windows_withdrawn();
// BIOS tick count since midnight, as int 1Ah returns it.
uint32_t bios_ticks();
// The host the machine was started with (null when it runs on its own clock).
Host* attached_host();
// True while a call into the host runs.  Input reaches a device only after
// the call returns (through the inbox): a device's input entry checks it.
bool in_host_call();

}  // namespace pc

// The keyboard controller: scan codes from the host wait in the keyboard's
// queue and reach the output buffer (port 60h) one byte at a time, each with
// IRQ 1.  The next byte is presented only when the previous one has been read
// and its interrupt has ended, the way the keyboard paces its transmission.
// Port 61h, the system control port, sits beside it.

#include <cassert>
#include <deque>

#include "pc/bus.h"
#include "pc/kbc.h"
#include "pc/pit.h"
#include "pc/devices.h"

namespace pc {
namespace {

constexpr size_t kQueueLimit = 256;  // bytes the keyboard holds before dropping

std::deque<uint8_t> g_queue;
uint8_t g_output = 0;
bool g_full = false;
bool g_enabled = true;
uint8_t g_port61 = 0;
uint8_t g_command = 0;  // pending controller command that takes a data byte

void present() {
    if (g_full || g_queue.empty() || !g_enabled || irq_in_service(1)) return;
    g_output = g_queue.front();
    g_queue.pop_front();
    g_full = true;
    raise_irq(1);
}

uint8_t read60(uint16_t) {
    g_full = false;
    lower_irq(1);
    return g_output;
}

void write60(uint16_t, uint8_t) {
    // Commands to the keyboard (LEDs, rates) are taken and not answered:
    // nothing in the machine waits for the acknowledgement.
    g_command = 0;
}

uint8_t read64(uint16_t) {
    // bit 0 output buffer full, bit 2 system flag, bit 4 keyboard not inhibited
    return uint8_t((g_full ? 0x01 : 0) | 0x04 | 0x10);
}

void write64(uint16_t, uint8_t value) {
    switch (value) {
    case 0xAD: g_enabled = false; break;
    case 0xAE: g_enabled = true; break;
    default: g_command = value; break;
    }
}

uint8_t read61(uint16_t) {
    // Bit 4 toggles with every memory refresh cycle (15 us); bit 5 is the
    // output of the timer's channel 2.
    uint8_t refresh = ((clock() / 18) & 1) ? 0x10 : 0;
    uint8_t out2 = pit_out2() ? 0x20 : 0;
    return uint8_t((g_port61 & 0x8F) | refresh | out2);
}

void write61(uint16_t, uint8_t value) { g_port61 = value; }

void reset(const Config&) {
    g_queue.clear();
    g_output = 0;
    g_full = false;
    g_enabled = true;
    g_port61 = 0;
    g_command = 0;
    map_ports(0x60, 0x60, read60, write60);
    map_ports(0x61, 0x61, read61, write61);
    map_ports(0x64, 0x64, read64, write64);
}

void advance(uint64_t) { present(); }

}  // namespace

const Device kKeyboardController = {"kbc", reset, advance, nullptr};

uint8_t port61() { return g_port61; }

void key_byte(uint8_t code) {
    assert(!in_host_call() && "a host posts its input to the inbox");
    if (g_queue.size() >= kQueueLimit) return;
    g_queue.push_back(code);
    present();
}

}  // namespace pc

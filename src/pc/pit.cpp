// The programmable interval timer: three counters behind ports 40h..42h and
// the control word at 43h (counter latch, read/write access, mode; the
// read-back command of the later chips is taken for its latch part).
// Channel 2 is the one that sounds: in mode 3 it gives a square wave of
// 1193182 / count Hz on the speaker while its gate (port 61h bit 0) is high.
#include "pc/pit.h"

#include <algorithm>

#include "pc/bus.h"
#include "pc/kbc.h"
#include "pc/sound_out.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Counter {
    int mode = 3;
    int access = 3;         // 1 low byte, 2 high byte, 3 low then high
    bool write_high = false;
    uint16_t pending = 0;   // low byte of a two-byte load
    uint32_t reload = 65536;
    bool loaded = true;     // a count has been written since the control word
    uint64_t origin = 0;    // sub-clock at which counting (re)started
    bool latched = false;
    uint16_t latch = 0;
    bool read_high = false;
};
Counter ctr[3];

uint64_t now_sub() { return clock() * kSubClocks; }

uint16_t count_now(const Counter& c) {
    const uint64_t elapsed = (now_sub() - c.origin) / kSubClocks;
    return static_cast<uint16_t>(c.reload - elapsed % c.reload);
}

// Integral of the output of counter `c` (with its gate high) over the first
// `t` sub-clocks after its origin, in sub-clocks at level 1.
double out_integral(const Counter& c, uint64_t t) {
    const uint64_t n = static_cast<uint64_t>(c.reload) * kSubClocks;
    switch (c.mode) {
    case 0:
        return t > n ? static_cast<double>(t - n) : 0.0;
    case 2:
    case 6: {
        if (c.reload < 2) return static_cast<double>(t);
        const uint64_t hi = n - kSubClocks;
        return static_cast<double>((t / n) * hi + std::min<uint64_t>(t % n, hi));
    }
    case 3:
    case 7: {
        const uint64_t hi = static_cast<uint64_t>((c.reload + 1) / 2) * kSubClocks;
        return static_cast<double>((t / n) * hi + std::min<uint64_t>(t % n, hi));
    }
    default:
        return static_cast<double>(t);
    }
}

bool constant_level(const Counter& c) {
    // Before a count is loaded mode 0 holds its output low, the others high.
    return c.mode != 0;
}

uint8_t port_read(uint16_t port) {
    // The control word register (43h) cannot be read: the bus floats.
    if ((port & 3) == 3) return 0xFF;
    Counter& c = ctr[port & 3];
    uint16_t v = c.latched ? c.latch : count_now(c);
    uint8_t b;
    if (c.access == 1) {
        b = static_cast<uint8_t>(v);
        c.latched = false;
    } else if (c.access == 2) {
        b = static_cast<uint8_t>(v >> 8);
        c.latched = false;
    } else {
        b = c.read_high ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
        if (c.read_high) c.latched = false;
        c.read_high = !c.read_high;
    }
    return b;
}

void load(int channel, uint32_t value) {
    if (channel == 2) sound_catch_up(clock());
    Counter& c = ctr[channel];
    c.reload = value == 0 ? 65536 : value;
    c.loaded = true;
    c.origin = now_sub();
}

void port_write(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        const int sel = value >> 6;
        if (sel == 3) {
            // Read-back: latch the counts of the selected counters.
            if (!(value & 0x20))
                for (int i = 0; i < 3; ++i)
                    if (value & (2 << i)) {
                        ctr[i].latched = true;
                        ctr[i].latch = count_now(ctr[i]);
                        ctr[i].read_high = false;
                    }
            return;
        }
        Counter& c = ctr[sel];
        const int access = (value >> 4) & 3;
        if (access == 0) {  // counter latch command
            c.latched = true;
            c.latch = count_now(c);
            c.read_high = false;
            return;
        }
        if (sel == 2) sound_catch_up(clock());
        c.access = access;
        c.mode = (value >> 1) & 7;
        c.write_high = false;
        c.read_high = false;
        c.latched = false;
        c.loaded = false;
        return;
    }
    const int channel = port & 3;
    Counter& c = ctr[channel];
    if (c.access == 1) {
        load(channel, value);
    } else if (c.access == 2) {
        load(channel, static_cast<uint32_t>(value) << 8);
    } else if (!c.write_high) {
        c.pending = value;
        c.write_high = true;
    } else {
        c.write_high = false;
        load(channel, c.pending | (static_cast<uint32_t>(value) << 8));
    }
}

void reset(const Config&) {
    for (Counter& c : ctr) c = Counter{};
    // The BIOS leaves channel 2 in mode 3 with a beep's count.
    ctr[2].reload = 1331;
    map_ports(0x40, 0x43, port_read, port_write);
}

}  // namespace

const Device kPit = {"pit", reset, nullptr, nullptr};

bool pit_out2() {
    const Counter& c = ctr[2];
    const bool gate = port61() & 1;
    if (!c.loaded) return constant_level(c);
    if (!gate && c.mode != 0) return true;  // modes 2 and 3 hold high with the gate low
    const uint64_t t = now_sub() - c.origin;
    // The output level at t: the slope of the integral over the next sub-clock.
    return out_integral(c, t + 1) > out_integral(c, t);
}

uint32_t pit2_divisor() { return ctr[2].reload; }
int pit2_mode() { return ctr[2].mode; }

double pit2_mean_out(uint64_t from, uint64_t to) {
    const Counter& c = ctr[2];
    if (to <= from) return constant_level(c) ? 1.0 : 0.0;
    if (!c.loaded) return constant_level(c) ? 1.0 : 0.0;
    double sum = 0.0;
    uint64_t start = from;
    if (start < c.origin) {
        // Before the count started the output held its constant level.
        const uint64_t until = std::min(to, c.origin);
        if (constant_level(c)) sum += static_cast<double>(until - start);
        start = until;
    }
    if (start < to) sum += out_integral(c, to - c.origin) - out_integral(c, start - c.origin);
    return sum / static_cast<double>(to - from);
}

void pit2_gate_rising(uint64_t sub) {
    Counter& c = ctr[2];
    if (c.mode != 0 && c.mode != 4) c.origin = sub;
}

}  // namespace pc

// The two cascaded interrupt controllers (8259A): the master at ports
// 20h-21h with IRQ 0-7 on vectors 08h-0Fh, the slave at A0h-A1h with IRQ 8-15
// on vectors 70h-77h, on the master's line 2.  Requests are edge-triggered;
// priority is fully nested.

#include "pc/pic.h"

#include "pc/devices.h"

namespace pc {
namespace {

struct Pic {
    uint8_t irr = 0, isr = 0, imr = 0xFF;
    uint8_t base = 0;
    uint8_t level = 0;     // input lines as they are now (edge detection)
    bool read_isr = false; // OCW3 selection for reads of the command port
    int icw_step = 0;      // initialisation words still expected
    bool icw4 = false;
};
Pic g_pic[2];

int pic_highest(uint8_t bits) {
    for (int i = 0; i < 8; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}

}  // namespace

// The line the controllers present now, or -1 (fully nested priority: a
// level in service blocks itself and every lower level).
int pic_next_line() {
    Pic& m = g_pic[0];
    Pic& s = g_pic[1];
    if (!(m.irr & ~m.imr) && !(s.irr & ~s.imr)) return -1;  // the usual case
    for (int i = 0; i < 8; ++i) {
        uint8_t bit = uint8_t(1u << i);
        if (m.isr & bit) return -1;
        if (i == 2) {
            if (m.imr & bit) continue;
            for (int j = 0; j < 8; ++j) {
                uint8_t sb = uint8_t(1u << j);
                if (s.isr & sb) break;
                if ((s.irr & ~s.imr) & sb) return 8 + j;
            }
            continue;
        }
        if ((m.irr & ~m.imr) & bit) return i;
    }
    return -1;
}

void pic_acknowledge(int line) {
    if (line < 8) {
        g_pic[0].irr &= uint8_t(~(1u << line));
        g_pic[0].isr |= uint8_t(1u << line);
    } else {
        g_pic[1].irr &= uint8_t(~(1u << (line - 8)));
        g_pic[1].isr |= uint8_t(1u << (line - 8));
        g_pic[0].isr |= 0x04;
    }
}

void pic_eoi_line(int line) {
    if (line < 8) {
        g_pic[0].isr &= uint8_t(~(1u << line));
    } else {
        g_pic[1].isr &= uint8_t(~(1u << (line - 8)));
        if (g_pic[1].isr == 0) g_pic[0].isr &= uint8_t(~0x04);
    }
}

int pic_line_vector(int line) { return line < 8 ? g_pic[0].base + line : g_pic[1].base + (line - 8); }

namespace {

uint8_t pic_read(uint16_t port) {
    Pic& p = g_pic[(port & 0x80) ? 1 : 0];
    if (port & 1) return p.imr;
    return p.read_isr ? p.isr : p.irr;
}

void pic_write(uint16_t port, uint8_t value) {
    Pic& p = g_pic[(port & 0x80) ? 1 : 0];
    if (port & 1) {
        if (p.icw_step > 0) {
            // ICW2 (vector base), ICW3 (cascade), ICW4 (mode)
            if (p.icw_step == 3) p.base = value & 0xF8;
            --p.icw_step;
            if (p.icw_step == 1 && !p.icw4) p.icw_step = 0;
            return;
        }
        p.imr = value;
        attention();
        return;
    }
    if (value & 0x10) {  // ICW1: start of initialisation
        p.imr = 0;
        p.isr = 0;
        p.irr = 0;
        p.read_isr = false;
        p.icw4 = (value & 0x01) != 0;
        p.icw_step = 3;
        return;
    }
    if (value & 0x08) {  // OCW3
        if (value & 0x02) p.read_isr = (value & 0x01) != 0;
        return;
    }
    // OCW2: end of interrupt; a device may be waiting for it.
    attention();
    uint8_t cmd = value & 0xE0;
    if (cmd == 0x20) {  // non-specific
        int top = pic_highest(p.isr);
        if (top >= 0) p.isr &= uint8_t(~(1u << top));
    } else if (cmd == 0x60) {  // specific
        p.isr &= uint8_t(~(1u << (value & 7)));
    }
}

// The BIOS's handler of IRQ 9, the slave's line that the bus's IRQ 2 is wired
// to: it ends the interrupt at the slave and hands it to the handler of
// IRQ 2's vector 0Ah, which ends it at the master as any IRQ 2 handler does.
// With no handler there the BIOS ends it at the master itself.
void irq9_redirect() {
    pic_write(0xA0, 0x20);
    if (getvect(0x0A)) {
        call_vector(0x0A);
    } else {
        pic_eoi_line(2);
    }
}

void pic_reset(const Config&) {
    g_pic[0] = Pic{};
    g_pic[1] = Pic{};
    g_pic[0].base = 0x08;
    g_pic[1].base = 0x70;
    // As the BIOS leaves them: timer, keyboard and cascade open; on the slave
    // only line 9 (the bus's IRQ 2, redirected to vector 0Ah), the others
    // closed until a driver opens the one it uses.
    g_pic[0].imr = 0xB8;
    g_pic[1].imr = 0xFD;
    map_ports(0x20, 0x21, pic_read, pic_write);
    map_ports(0xA0, 0xA1, pic_read, pic_write);
    set_bios_vector(0x71, irq9_redirect);
}

}  // namespace

const Device kPic = {"pic", pic_reset, nullptr, nullptr};

void raise_irq(int line) {
    if (line == 2) line = 9;  // the cascade input: IRQ 2 of the bus arrives as 9
    if (line < 0 || line > 15) return;
    Pic& p = g_pic[line < 8 ? 0 : 1];
    uint8_t bit = uint8_t(1u << (line & 7));
    if (!(p.level & bit)) p.irr |= bit;
    p.level |= bit;
    attention();
}

void lower_irq(int line) {
    if (line == 2) line = 9;
    if (line < 0 || line > 15) return;
    Pic& p = g_pic[line < 8 ? 0 : 1];
    uint8_t bit = uint8_t(1u << (line & 7));
    p.level &= uint8_t(~bit);
    p.irr &= uint8_t(~bit);
}

bool irq_in_service(int line) {
    if (line == 2) line = 9;
    if (line < 0 || line > 15) return false;
    return (g_pic[line < 8 ? 0 : 1].isr >> (line & 7)) & 1;
}

}  // namespace pc

// The sound card's DSP (version 3.02): reset with its AAh answer, the
// command parser, 8-bit DMA output (14h single-cycle, 1Ch auto-initialise,
// 91h / 90h their high-speed forms with the 48h block size), time constant
// (40h), pause and continue (D0h / D4h), exit from auto-initialise (DAh),
// speaker on, off and status (D1h / D3h / D8h), direct output (10h),
// identification (E0h), version (E1h), test register (E4h / E8h) and the
// interrupt request command (F2h).
//
// The DSP takes one byte from its DMA channel per sample period of its time
// constant.  When a block's last sample has played it raises its interrupt
// line, which stays up until the program reads base + Eh.
#include "pc/dsp.h"

#include <cstdlib>

#include "pc/bus.h"
#include "pc/dma.h"
#include "pc/sound_out.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Dsp {
    CardSettings card;
    // reset and the data the DSP has for the program
    bool in_reset = false;
    uint8_t fifo[16] = {};
    int fifo_head = 0, fifo_count = 0;
    uint8_t last_data = 0xAA;
    // command being received
    uint8_t command = 0;
    int args_wanted = 0, args_got = 0;
    uint8_t args[2] = {};
    // settings
    uint8_t time_constant = 0;
    bool speaker = false;
    uint32_t block_size = 0x800;  // 48h: bytes per block
    uint8_t test = 0;
    int direct = 0;               // level of the last direct output (10h)
    // the transfer
    bool playing = false, auto_init = false, paused = false, exit_auto = false;
    uint32_t length = 0;          // bytes per block of the running transfer
    uint32_t remaining = 0;       // bytes still to take in the current block
    uint64_t next_slot = 0;       // sub-clock of the next sample period
    int level = 0;                // the sample playing now, around 0
    bool block_starved = false;
    // interrupt
    bool irq_up = false;
    uint64_t interrupts = 0, late = 0, starved = 0, underruns = 0;
};
Dsp dsp;

uint64_t period_sub() { return static_cast<uint64_t>(256 - dsp.time_constant) * 1193182; }

void push(uint8_t v) {
    if (dsp.fifo_count == static_cast<int>(sizeof dsp.fifo)) return;
    dsp.fifo[(dsp.fifo_head + dsp.fifo_count) % sizeof dsp.fifo] = v;
    ++dsp.fifo_count;
}

void raise() {
    ++dsp.interrupts;
    raise_irq(dsp.card.irq);
    dsp.irq_up = true;
}

void stop() {
    dsp.playing = false;
    dsp.paused = false;
    dsp.exit_auto = false;
    dsp.level = 0;
}

// The end of a block at the start of sample slot `next_slot`.
void block_end() {
    if (dsp.irq_up) {
        ++dsp.late;
        ++dsp.underruns;
    }
    raise();
    dsp.block_starved = false;
    if (dsp.auto_init && !dsp.exit_auto) {
        dsp.remaining = dsp.length;
    } else {
        stop();
    }
}

uint64_t now_sub() { return clock() * kSubClocks; }

void start(uint32_t length, bool auto_init) {
    dsp_run(now_sub());
    const bool running = dsp.playing && !dsp.paused;
    dsp.playing = true;
    dsp.paused = false;
    dsp.exit_auto = false;
    dsp.auto_init = auto_init;
    dsp.length = length;
    dsp.remaining = length;
    dsp.block_starved = false;
    // A transfer started while one runs goes on in the same sample periods.
    if (!running) dsp.next_slot = now_sub();
}

int args_of(uint8_t cmd) {
    switch (cmd) {
    case 0x10: case 0x40: case 0xE0: case 0xE4: return 1;
    case 0x14: case 0x48: return 2;
    default: return 0;
    }
}

void execute() {
    const uint8_t* a = dsp.args;
    switch (dsp.command) {
    case 0x10:
        sound_catch_up(clock());
        dsp.direct = a[0] - 128;
        break;
    case 0x14: start((a[0] | (a[1] << 8)) + 1u, false); break;
    case 0x1C: start(dsp.block_size, true); break;
    case 0x90: start(dsp.block_size, true); break;
    case 0x91: start(dsp.block_size, false); break;
    case 0x20: push(0x80); break;  // direct input: a silent line
    case 0x40:
        dsp_run(now_sub());
        sound_catch_up(clock());
        dsp.time_constant = a[0];
        break;
    case 0x48: dsp.block_size = (a[0] | (a[1] << 8)) + 1u; break;
    case 0xD0:
        dsp_run(now_sub());
        sound_catch_up(clock());
        if (dsp.playing) dsp.paused = true;
        break;
    case 0xD4:
        dsp_run(now_sub());
        if (dsp.playing && dsp.paused) {
            dsp.paused = false;
            dsp.next_slot = now_sub();
        }
        break;
    case 0xD1:
        sound_catch_up(clock());
        dsp.speaker = true;
        break;
    case 0xD3:
        sound_catch_up(clock());
        dsp.speaker = false;
        break;
    case 0xD8: push(dsp.speaker ? 0xFF : 0x00); break;
    case 0xDA:
        dsp_run(now_sub());
        if (dsp.playing) dsp.exit_auto = true;
        break;
    case 0xE0: push(static_cast<uint8_t>(~a[0])); break;
    case 0xE1:
        push(0x03);
        push(0x02);
        break;
    case 0xE4: dsp.test = a[0]; break;
    case 0xE8: push(dsp.test); break;
    case 0xF2: raise(); break;
    default: break;  // not a command of this DSP: ignored
    }
}

void write_command(uint8_t v) {
    if (dsp.in_reset) return;
    if (dsp.args_wanted > dsp.args_got) {
        dsp.args[dsp.args_got++] = v;
        if (dsp.args_got == dsp.args_wanted) {
            dsp.args_wanted = dsp.args_got = 0;
            execute();
        }
        return;
    }
    dsp.command = v;
    dsp.args_wanted = args_of(v);
    dsp.args_got = 0;
    if (dsp.args_wanted == 0) execute();
}

void reset_dsp() {
    dsp_run(now_sub());
    sound_catch_up(clock());
    stop();
    dsp.auto_init = false;
    dsp.fifo_head = dsp.fifo_count = 0;
    dsp.args_wanted = dsp.args_got = 0;
    dsp.speaker = false;
    dsp.block_size = 0x800;
    dsp.direct = 0;
    if (dsp.irq_up) lower_irq(dsp.card.irq);
    dsp.irq_up = false;
}

uint8_t port_read(uint16_t port) {
    switch (port - dsp.card.base) {
    case 0x0A:
        if (dsp.fifo_count > 0) {
            dsp.last_data = dsp.fifo[dsp.fifo_head];
            dsp.fifo_head = (dsp.fifo_head + 1) % static_cast<int>(sizeof dsp.fifo);
            --dsp.fifo_count;
        }
        return dsp.last_data;
    case 0x0C:
        return 0x7F;  // bit 7 clear: ready for a command
    case 0x0E:
        // Reading the status acknowledges the 8-bit interrupt.
        if (dsp.irq_up) {
            lower_irq(dsp.card.irq);
            dsp.irq_up = false;
        }
        return static_cast<uint8_t>(0x7F | (dsp.fifo_count > 0 && !dsp.in_reset ? 0x80 : 0));
    default:
        return 0xFF;
    }
}

void port_write(uint16_t port, uint8_t value) {
    switch (port - dsp.card.base) {
    case 0x06:
        if (value & 1) {
            reset_dsp();
            dsp.in_reset = true;
        } else if (dsp.in_reset) {
            dsp.in_reset = false;
            push(0xAA);
        }
        break;
    case 0x0C:
        write_command(value);
        break;
    default:
        break;
    }
}

bool usable(const CardSettings& c) {
    return c.dma >= 0 && c.dma <= 3 && c.irq >= 2 && c.irq <= 15 && c.base >= 0x210 &&
           c.base <= 0x280 && (c.base & 0x0F) == 0;
}

void reset(const Config& config) {
    dsp = Dsp{};
    if (!config.sound_card) return;
    dsp.card = parse_blaster(config.blaster.c_str());
    if (!dsp.card.present) return;
    const uint16_t b = dsp.card.base;
    map_ports(b + 0x06, b + 0x06, port_read, port_write);
    map_ports(b + 0x0A, b + 0x0A, port_read, port_write);
    map_ports(b + 0x0C, b + 0x0C, port_read, port_write);
    map_ports(b + 0x0E, b + 0x0E, port_read, port_write);
}

}  // namespace

const Device kDsp = {"dsp", reset, nullptr, nullptr};

CardSettings parse_blaster(const char* text) {
    CardSettings c;
    c.base = 0x220;
    c.irq = 2;
    c.dma = 7;
    c.type = 0;
    if (!text) return c;
    // Each letter, wherever it stands (inside a number too), sets its field
    // from the number after it: the last one of each letter decides, and
    // only that one is read, so the text is looked at once.
    const char *a = nullptr, *i = nullptr, *d = nullptr, *t = nullptr;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case 'A': case 'a': a = p; break;
        case 'I': case 'i': i = p; break;
        case 'D': case 'd': d = p; break;
        case 'T': case 't': t = p; break;
        default: break;
        }
    }
    const long base = a ? std::strtol(a + 1, nullptr, 16) : 0x220;
    if (i) c.irq = static_cast<int>(std::atol(i + 1));
    if (d) c.dma = static_cast<int>(std::atol(d + 1));
    if (t) c.type = static_cast<int>(std::atol(t + 1));
    c.base = (base >= 0 && base <= 0xFFFF) ? static_cast<uint16_t>(base) : 0;
    c.present = usable(c);
    return c;
}

CardSettings card_settings() { return dsp.card; }

uint32_t dsp_rate() { return 1000000u / (256u - dsp.time_constant); }

void dsp_run(uint64_t sub) {
    while (dsp.playing && !dsp.paused && dsp.next_slot <= sub) {
        if (dsp.remaining == 0) {
            block_end();
            if (!dsp.playing) break;
        }
        uint8_t b;
        if (dma_read_byte(dsp.card.dma, b)) {
            dsp.level = b - 128;
            --dsp.remaining;
        } else {
            ++dsp.starved;
            if (!dsp.block_starved) {
                dsp.block_starved = true;
                ++dsp.underruns;
            }
        }
        dsp.next_slot += period_sub();
    }
}

int dsp_level(uint64_t sub) {
    dsp_run(sub);
    if (!dsp.speaker) return 0;
    if (dsp.playing && !dsp.paused) return dsp.level;
    return dsp.direct;
}

uint64_t dsp_next_event() {
    if (!dsp.playing || dsp.paused) return UINT64_MAX;
    const uint64_t end = dsp.next_slot + static_cast<uint64_t>(dsp.remaining) * period_sub();
    return (end + kSubClocks - 1) / kSubClocks;
}

DspStatus dsp_status() {
    DspStatus s;
    s.playing = dsp.playing;
    s.auto_init = dsp.auto_init;
    s.paused = dsp.paused;
    s.speaker = dsp.speaker;
    s.time_constant = dsp.time_constant;
    s.block_bytes = dsp.length;
    s.interrupts = dsp.interrupts;
    s.late = dsp.late;
    s.starved = dsp.starved;
    return s;
}

uint64_t sound_underruns() { return dsp.underruns; }

}  // namespace pc

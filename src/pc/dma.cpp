// The first DMA controller (8237, channels 0..3): address and count registers
// behind the byte flip-flop (ports 00h..07h), status and command (08h),
// request (09h), single mask (0Ah), mode (0Bh), clear flip-flop (0Ch),
// master clear (0Dh), clear all masks (0Eh), all masks (0Fh), and the page
// registers 87h, 83h, 81h, 82h of channels 0..3.  The second controller (the
// 16-bit channels) is not fitted, so its ports are an empty bus.
#include "pc/dma.h"

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Channel {
    uint16_t base_address = 0, base_count = 0;
    uint16_t address = 0, count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
    bool masked = true;
    bool request = false;
};

struct Controller {
    Channel ch[4];
    bool flip_flop = false;  // false: next byte is the low one
    uint8_t command = 0;
    uint8_t status_tc = 0;   // bits 0..3: terminal count reached
    uint8_t temporary = 0;
};
Controller dmac;

// Declared blocks of host memory and the physical addresses given to them.
struct Region {
    uint8_t* block = nullptr;
    uint32_t bytes = 0;
    uint32_t physical = 0;
};
constexpr int kRegions = 16;
Region regions[kRegions];
// Declared blocks are placed one after another in conventional memory from
// here; the place moves on for each new block and is not reused.
constexpr uint32_t kFirstPlace = 0x30000;
constexpr uint32_t kLastPlace = 0x9FFFF;
uint32_t next_place = kFirstPlace;

constexpr uint8_t kPage[4] = {0x87, 0x83, 0x81, 0x82};

bool holds(const Region& r, uint32_t physical) {
    return r.block && physical >= r.physical && physical - r.physical < r.bytes;
}

// A transfer reads one block for a long time: the last block read is tried
// first.
int last_region = 0;

uint8_t read_memory(uint32_t physical) {
    if (holds(regions[last_region], physical))
        return regions[last_region].block[physical - regions[last_region].physical];
    for (int i = 0; i < kRegions; ++i)
        if (holds(regions[i], physical)) {
            last_region = i;
            return regions[i].block[physical - regions[i].physical];
        }
    return 0xFF;
}

uint8_t port_read(uint16_t port) {
    if (port <= 0x07) {
        Channel& c = dmac.ch[port >> 1];
        uint16_t v = (port & 1) ? c.count : c.address;
        uint8_t b = dmac.flip_flop ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
        dmac.flip_flop = !dmac.flip_flop;
        return b;
    }
    switch (port) {
    case 0x08: {
        uint8_t req = 0;
        for (int i = 0; i < 4; ++i)
            if (dmac.ch[i].request) req = static_cast<uint8_t>(req | (0x10 << i));
        uint8_t s = static_cast<uint8_t>(dmac.status_tc | req);
        dmac.status_tc = 0;  // reading the status clears the terminal-count bits
        return s;
    }
    case 0x0D:
        return dmac.temporary;
    case 0x0F: {
        uint8_t m = 0xF0;
        for (int i = 0; i < 4; ++i)
            if (dmac.ch[i].masked) m = static_cast<uint8_t>(m | (1 << i));
        return m;
    }
    default:
        return 0xFF;
    }
}

void master_clear() {
    for (Channel& c : dmac.ch) {
        c.masked = true;
        c.request = false;
    }
    dmac.flip_flop = false;
    dmac.command = 0;
    dmac.status_tc = 0;
    dmac.temporary = 0;
}

void port_write(uint16_t port, uint8_t value) {
    if (port <= 0x07) {
        Channel& c = dmac.ch[port >> 1];
        uint16_t& base = (port & 1) ? c.base_count : c.base_address;
        uint16_t& current = (port & 1) ? c.count : c.address;
        if (dmac.flip_flop)
            base = static_cast<uint16_t>((base & 0x00FF) | (value << 8));
        else
            base = static_cast<uint16_t>((base & 0xFF00) | value);
        current = base;  // writing a register sets the base and the current value
        dmac.flip_flop = !dmac.flip_flop;
        return;
    }
    switch (port) {
    case 0x08: dmac.command = value; break;
    case 0x09: dmac.ch[value & 3].request = (value & 4) != 0; break;
    case 0x0A: dmac.ch[value & 3].masked = (value & 4) != 0; break;
    case 0x0B: dmac.ch[value & 3].mode = value; break;
    case 0x0C: dmac.flip_flop = false; break;
    case 0x0D: master_clear(); break;
    case 0x0E:
        for (Channel& c : dmac.ch) c.masked = false;
        break;
    case 0x0F:
        for (int i = 0; i < 4; ++i) dmac.ch[i].masked = (value >> i) & 1;
        break;
    default: break;
    }
}

uint8_t page_read(uint16_t port) {
    for (int i = 0; i < 4; ++i)
        if (kPage[i] == port) return dmac.ch[i].page;
    return 0xFF;
}

void page_write(uint16_t port, uint8_t value) {
    for (int i = 0; i < 4; ++i)
        if (kPage[i] == port) dmac.ch[i].page = value;
}

void reset(const Config&) {
    dmac = Controller{};
    map_ports(0x00, 0x0F, port_read, port_write);
    for (uint8_t p : kPage) map_ports(p, p, page_read, page_write);
    // Declared blocks belong to the program, which survives a restart of the
    // machine in tests only by declaring them again.
    for (Region& r : regions) r = Region{};
    next_place = kFirstPlace;
}

}  // namespace

const Device kDma = {"dma", reset, nullptr, nullptr};

bool dma_read_byte(int channel, uint8_t& value) {
    if (channel < 0 || channel > 3) return false;
    Channel& c = dmac.ch[channel];
    // Bits 2..3 of the mode: 10b is a read of memory (memory to device).
    if (c.masked || (c.mode & 0x0C) != 0x08 || (dmac.command & 0x04)) return false;
    value = read_memory((static_cast<uint32_t>(c.page) << 16) | c.address);
    // The address counts within its 64 KB page: the page register does not
    // take a carry, as on the real controller.
    c.address = static_cast<uint16_t>((c.mode & 0x20) ? c.address - 1 : c.address + 1);
    if (c.count-- == 0) {
        dmac.status_tc = static_cast<uint8_t>(dmac.status_tc | (1 << channel));
        if (c.mode & 0x10) {
            c.address = c.base_address;
            c.count = c.base_count;
        } else {
            c.masked = true;  // end of a single cycle: the channel masks itself
        }
    }
    return true;
}

DmaChannel dma_channel(int channel) {
    DmaChannel d{};
    if (channel < 0 || channel > 3) return d;
    const Channel& c = dmac.ch[channel];
    d.base_address = c.base_address;
    d.base_count = c.base_count;
    d.address = c.address;
    d.count = c.count;
    d.page = c.page;
    d.mode = c.mode;
    d.masked = c.masked;
    d.terminal_count = (dmac.status_tc >> channel) & 1;
    return d;
}

}  // namespace pc

uint32_t dma_buffer(void* block, uint32_t bytes) {
    using namespace pc;
    if (!block || bytes == 0) return 0;
    uint8_t* p = static_cast<uint8_t*>(block);
    for (Region& r : regions)
        if (r.block == p && bytes <= r.bytes) return r.physical;
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) & 15u);
    uint32_t place = (next_place + 15u) & ~15u;
    if (bytes > kLastPlace || place + low + bytes - 1 > kLastPlace) return 0;
    for (Region& r : regions) {
        if (r.block == p) r = Region{};  // declared again, larger: moves
    }
    for (Region& r : regions) {
        if (r.block) continue;
        r.block = p;
        r.bytes = bytes;
        r.physical = place + low;
        next_place = r.physical + bytes;
        return r.physical;
    }
    return 0;
}

void dma_buffer_release(void* block) {
    for (pc::Region& r : pc::regions)
        if (r.block == block) r = pc::Region{};
}

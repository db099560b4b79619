// The expanded-memory manager behind int 67h: version 4.0, a page frame of
// four 16 KB physical pages at E000h, as many logical pages as the machine's
// expanded memory holds, 255 handles (handle 0 is the system's and owns no
// pages).
//
// Status codes in AH: 00h success, 80h malfunction (a buffer the call needs is
// missing), 83h no such handle, 84h no such function, 85h no handle left,
// 86h a saved mapping context is held, 87h more pages than the machine has,
// 88h more pages than are free, 89h zero pages asked for, 8Ah logical page
// out of the handle's range, 8Bh physical page out of the frame, 8Dh the
// handle already has a saved context, 8Eh the handle has none, 8Fh no such
// subfunction, A3h a map array that does not describe a mapping.
#include "pc/ems.h"

#include <cstring>
#include <vector>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

constexpr int kPhysicalPages = 4;
constexpr uint32_t kMaxPages = 2048;  // 32 MB, the most the standard addresses
constexpr uint16_t kUnmapped = 0xFFFF;

struct Mapping {
    uint16_t handle = kUnmapped;
    uint16_t logical = 0;
};

struct Handle {
    bool open = false;
    std::vector<uint8_t> data;  // pages * 16384 bytes
    bool has_saved = false;
    Mapping saved[kPhysicalPages];
    uint32_t pages() const { return static_cast<uint32_t>(data.size() / kEmsPageBytes); }
};

struct Manager {
    bool present = false;
    uint32_t total_pages = 0;
    uint32_t free_pages = 0;
    Handle handles[kEmsHandles];
    Mapping mapped[kPhysicalPages];
};
Manager emm;
// What the vector table held for int 67h when the manager was installed: the
// driver is found through the vector only while it still points there.
isr manager_entry = nullptr;
// The frame lives outside the manager record so that its address stays put
// across machine restarts (a program may keep a pointer into it).
uint8_t frame[kPhysicalPages * kEmsPageBytes];

// The driver's header as it sits at the start of its segment: next-driver
// link, attribute (character device, IOCTL), strategy and interrupt entry
// offsets, and the device name.
constexpr uint8_t kHeader[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x12, 0x00, 0x1E, 0x00,
                                 'E',  'M',  'M',  'X',  'X',  'X',  'X',  '0'};

uint8_t* frame_page(int p) { return frame + static_cast<uint32_t>(p) * kEmsPageBytes; }

uint8_t* logical_page(const Mapping& m) {
    return emm.handles[m.handle].data.data() + static_cast<uint32_t>(m.logical) * kEmsPageBytes;
}

// Writes every mapped frame page back to its logical page, so that the
// storage holds what the program wrote.  Where one logical page is mapped at
// two places, the higher physical page's copy wins.
void write_back() {
    for (int p = 0; p < kPhysicalPages; ++p)
        if (emm.mapped[p].handle != kUnmapped)
            std::memcpy(logical_page(emm.mapped[p]), frame_page(p), kEmsPageBytes);
}

// Sets the whole mapping at once: the frame shows the new pages, unmapped
// ones read FFh as an empty bus does.
void load_mapping(const Mapping (&m)[kPhysicalPages]) {
    write_back();
    for (int p = 0; p < kPhysicalPages; ++p) {
        emm.mapped[p] = m[p];
        if (m[p].handle != kUnmapped)
            std::memcpy(frame_page(p), logical_page(m[p]), kEmsPageBytes);
        else
            std::memset(frame_page(p), 0xFF, kEmsPageBytes);
    }
}

bool valid_handle(uint16_t h) { return h < kEmsHandles && emm.handles[h].open; }

bool valid_mapping(const Mapping& m) {
    if (m.handle == kUnmapped) return true;
    return valid_handle(m.handle) && m.logical < emm.handles[m.handle].pages();
}

// Handles the mapping of one physical page; the caller has checked it.
void map_one(int physical, uint16_t handle, uint16_t logical) {
    Mapping m[kPhysicalPages];
    std::memcpy(m, emm.mapped, sizeof m);
    m[physical] = logical == kUnmapped ? Mapping{} : Mapping{handle, logical};
    load_mapping(m);
}

// Drops every page of `h` at or above `first` from the frame.
void unmap_handle_from(uint16_t h, uint32_t first) {
    Mapping m[kPhysicalPages];
    std::memcpy(m, emm.mapped, sizeof m);
    bool change = false;
    for (Mapping& x : m)
        if (x.handle == h && x.logical >= first) {
            x = Mapping{};
            change = true;
        }
    if (change) load_mapping(m);
}

// The map array of functions 4Eh: four entries of handle and logical page.
constexpr uint8_t kMapBytes = sizeof(Mapping) * kPhysicalPages;

void get_map(void* dst) { std::memcpy(dst, emm.mapped, kMapBytes); }

uint8_t set_map(const void* src) {
    Mapping m[kPhysicalPages];
    std::memcpy(m, src, kMapBytes);
    for (const Mapping& x : m)
        if (!valid_mapping(x)) return 0xA3;
    load_mapping(m);
    return 0;
}

uint8_t allocate(uint32_t pages, uint16_t& handle) {
    if (pages == 0) return 0x89;
    if (pages > emm.total_pages) return 0x87;
    if (pages > emm.free_pages) return 0x88;
    for (uint16_t h = 1; h < kEmsHandles; ++h) {
        Handle& x = emm.handles[h];
        if (x.open) continue;
        x.open = true;
        x.data.assign(pages * kEmsPageBytes, 0);
        x.has_saved = false;
        emm.free_pages -= pages;
        handle = h;
        return 0;
    }
    return 0x85;
}

uint8_t reallocate(uint16_t h, uint32_t pages) {
    Handle& x = emm.handles[h];
    const uint32_t old = x.pages();
    if (pages > old) {
        if (pages > emm.total_pages) return 0x87;
        if (pages - old > emm.free_pages) return 0x88;
    }
    write_back();
    unmap_handle_from(h, pages);
    x.data.resize(pages * kEmsPageBytes, 0);
    emm.free_pages = emm.free_pages + old - pages;
    return 0;
}

uint8_t deallocate(uint16_t h) {
    Handle& x = emm.handles[h];
    if (x.has_saved) return 0x86;
    unmap_handle_from(h, 0);
    emm.free_pages += x.pages();
    x.data.clear();
    x.data.shrink_to_fit();
    if (h != 0) x.open = false;  // the system handle stays, with no pages
    return 0;
}

uint16_t active_handles() {
    uint16_t n = 0;
    for (const Handle& x : emm.handles)
        if (x.open) ++n;
    return n;
}

void int67(REGS& r, SREGS& s) {
    const uint8_t fn = r.h.ah;
    const uint16_t h = r.x.dx;
    uint8_t st = 0;
    switch (fn) {
    case 0x40: break;  // status
    case 0x41: r.x.bx = kEmsFrameSegment; break;
    case 0x42:
        r.x.bx = static_cast<uint16_t>(emm.free_pages);
        r.x.dx = static_cast<uint16_t>(emm.total_pages);
        break;
    case 0x43: {
        uint16_t got = 0;
        st = allocate(r.x.bx, got);
        if (st == 0) r.x.dx = got;
        break;
    }
    case 0x44:
        if (!valid_handle(h)) st = 0x83;
        else if (r.h.al >= kPhysicalPages) st = 0x8B;
        else if (r.x.bx != kUnmapped && r.x.bx >= emm.handles[h].pages()) st = 0x8A;
        else map_one(r.h.al, h, r.x.bx);
        break;
    case 0x45:
        st = valid_handle(h) ? deallocate(h) : 0x83;
        break;
    case 0x46: r.h.al = 0x40; break;
    case 0x47:
        if (!valid_handle(h)) st = 0x83;
        else if (emm.handles[h].has_saved) st = 0x8D;
        else {
            std::memcpy(emm.handles[h].saved, emm.mapped, sizeof emm.mapped);
            emm.handles[h].has_saved = true;
        }
        break;
    case 0x48:
        if (!valid_handle(h)) st = 0x83;
        else if (!emm.handles[h].has_saved) st = 0x8E;
        else {
            Handle& x = emm.handles[h];
            x.has_saved = false;
            // Pages freed or cut off since the save are left unmapped.
            Mapping m[kPhysicalPages];
            for (int p = 0; p < kPhysicalPages; ++p) m[p] = valid_mapping(x.saved[p]) ? x.saved[p] : Mapping{};
            load_mapping(m);
        }
        break;
    case 0x4B: r.x.bx = active_handles(); break;
    case 0x4C:
        if (!valid_handle(h)) st = 0x83;
        else r.x.bx = static_cast<uint16_t>(emm.handles[h].pages());
        break;
    case 0x4D: {
        if (!s.buf) { st = 0x80; break; }
        uint16_t* out = static_cast<uint16_t*>(s.buf);
        uint16_t n = 0;
        for (uint16_t i = 0; i < kEmsHandles; ++i) {
            if (!emm.handles[i].open) continue;
            out[2 * n] = i;
            out[2 * n + 1] = static_cast<uint16_t>(emm.handles[i].pages());
            ++n;
        }
        r.x.bx = n;
        break;
    }
    case 0x4E:
        switch (r.h.al) {
        case 0x00:
            if (!s.buf) st = 0x80;
            else get_map(s.buf);
            break;
        case 0x01:
            st = s.buf ? set_map(s.buf) : 0x80;
            break;
        case 0x02: {
            // Both arrays at once: the buffer holds the source's and the
            // destination's addresses, in that order.
            void* const* pair = static_cast<void* const*>(s.buf);
            if (!pair || !pair[0] || !pair[1]) { st = 0x80; break; }
            uint8_t old[kMapBytes];
            get_map(old);
            st = set_map(pair[0]);
            if (st == 0) std::memcpy(pair[1], old, kMapBytes);
            break;
        }
        case 0x03: r.h.al = kMapBytes; break;
        default: st = 0x8F; break;
        }
        break;
    case 0x50: {
        // Map several pages: CX pairs of logical page and physical page
        // (AL = 0) or frame segment (AL = 1).
        if (r.h.al > 1) { st = 0x8F; break; }
        if (!valid_handle(h)) { st = 0x83; break; }
        if (!s.buf && r.x.cx) { st = 0x80; break; }
        const uint16_t* pairs = static_cast<const uint16_t*>(s.buf);
        Mapping m[kPhysicalPages];
        std::memcpy(m, emm.mapped, sizeof m);
        for (uint16_t i = 0; i < r.x.cx && st == 0; ++i) {
            const uint16_t logical = pairs[2 * i];
            int physical = pairs[2 * i + 1];
            if (r.h.al == 1) {
                const uint16_t seg = pairs[2 * i + 1];
                physical = (seg >= kEmsFrameSegment && (seg - kEmsFrameSegment) % 0x400 == 0)
                               ? (seg - kEmsFrameSegment) / 0x400
                               : kPhysicalPages;
            }
            if (physical >= kPhysicalPages) st = 0x8B;
            else if (logical != kUnmapped && logical >= emm.handles[h].pages()) st = 0x8A;
            else m[physical] = logical == kUnmapped ? Mapping{} : Mapping{h, logical};
        }
        if (st == 0) load_mapping(m);
        break;
    }
    case 0x51:
        if (!valid_handle(h)) st = 0x83;
        else {
            st = reallocate(h, r.x.bx);
            r.x.bx = static_cast<uint16_t>(emm.handles[h].pages());
        }
        break;
    case 0x54:
        if (r.h.al == 0x02) r.x.bx = kEmsHandles;
        else st = 0x8F;
        break;
    case 0x58:
        // The frame's physical pages: segment and number of each.
        if (r.h.al == 0x01) {
            r.x.cx = kPhysicalPages;
        } else if (r.h.al == 0x00) {
            if (!s.buf) { st = 0x80; break; }
            uint16_t* out = static_cast<uint16_t*>(s.buf);
            for (int p = 0; p < kPhysicalPages; ++p) {
                out[2 * p] = static_cast<uint16_t>(kEmsFrameSegment + p * 0x400);
                out[2 * p + 1] = static_cast<uint16_t>(p);
            }
            r.x.cx = kPhysicalPages;
        } else {
            st = 0x8F;
        }
        break;
    default: st = 0x84; break;
    }
    r.h.ah = st;
}

void reset(const Config& config) {
    for (Handle& x : emm.handles) {
        x = Handle{};
    }
    emm.present = false;
    emm.total_pages = emm.free_pages = 0;
    manager_entry = nullptr;
    for (Mapping& m : emm.mapped) m = Mapping{};
    std::memset(frame, 0xFF, sizeof frame);
    if (config.ems_kb == 0) return;  // no manager: no vector, no service
    uint32_t pages = config.ems_kb / 16;
    if (pages > kMaxPages) pages = kMaxPages;
    emm.present = true;
    emm.total_pages = emm.free_pages = pages;
    emm.handles[0].open = true;
    // The service also puts the manager's entry into the vector table.
    map_service(0x67, int67);
    manager_entry = getvect(0x67);
}

}  // namespace

const Device kEms = {"ems", reset, nullptr, nullptr};

uint8_t* ems_frame() { return emm.present ? frame : nullptr; }

uint16_t ems_driver_segment() {
    return emm.present && manager_entry && getvect(0x67) == manager_entry ? kEmsDriverSegment : 0;
}

bool ems_driver_byte(uint16_t off, uint8_t& value) {
    if (!emm.present || off >= sizeof kHeader) return false;
    value = kHeader[off];
    return true;
}

uint16_t ems_free_pages() { return static_cast<uint16_t>(emm.free_pages); }
uint16_t ems_total_pages() { return static_cast<uint16_t>(emm.total_pages); }

}  // namespace pc

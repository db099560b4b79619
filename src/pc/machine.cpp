// The machine core: start-up, the clock, the entry of every PC call, the
// interrupt vector table, the port bus, the BIOS data area and the dispatch
// of int86 to the services.

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bus.h"
#include "pc/ems.h"
#include "pc/costs.h"
#include "pc/devices.h"
#include "pc/mouse.h"
#include "pc/pic.h"
#include "pc/vga.h"

namespace pc {
namespace {

// ---- devices --------------------------------------------------------------
// The machine's devices and services, in the order start() resets them.
const Device* const kDevices[] = {
    &kPic, &kPit, &kDma, &kKeyboardController, &kBiosTime, &kMemory, &kVga, &kBiosKeyboard,
    &kCtrlBreak, &kDos, &kEms, &kMouseDriver, &kGamePort, &kPrinter, &kUart, &kDsp, &kSoundOut,
};

// ---- machine state ----------------------------------------------------------
Config g_config;
Host* g_host = nullptr;
Inbox g_inbox;
int g_host_calls = 0;  // calls into the host now running
uint64_t g_time64 = 0;  // machine time in cost units (1/64 PIT clock)
bool g_if = true;       // the program's interrupt flag
int g_isr_depth = 0;    // handlers called by the model now running
bool g_close_pending = false;
bool g_in_close = false;
void (*g_close_handler)() = nullptr;
bool g_started = false;
bool g_attention = true;  // settle at the next PC call whatever it costs

isr g_vectors[256];
Service g_services[256];
PortRead g_port_read[65536];
PortWrite g_port_write[65536];
// Which device decodes each port and provides each service; the device being
// reset now (null once the machine runs: a test that maps a port of its own
// then takes it over); the first clash found while the machine starts.
const Device* g_port_owner[65536];
const Device* g_service_owner[256];
const Device* g_resetting = nullptr;
std::string g_start_error;

uint8_t g_bda[256];

// BIOS time of day.
int64_t g_tick_adjust = 0;    // set by int 1Ah AH = 01h
uint64_t g_days_read = 0;     // midnights already reported by int 1Ah
constexpr uint64_t kTicksPerDay = 0x1800B0;

// The entry that int86 finds for an interrupt whose service the model
// provides: a do-nothing handler, so that getvect returns something callable.
void service_stub() {}

// ---- time -------------------------------------------------------------------
uint64_t g_start_of_day = 0;    // machine clocks from midnight to clock 0
uint64_t g_next_tick_at = 0;    // clock at which the BDA's count next changes

uint64_t start_clocks_of_day() { return g_start_of_day; }

uint64_t total_ticks() {
    int64_t t = int64_t((start_clocks_of_day() + clock()) / 65536) + g_tick_adjust;
    return t < 0 ? 0 : uint64_t(t);
}

void update_bda_ticks() {
    if (clock() < g_next_tick_at) return;
    g_next_tick_at = ((start_clocks_of_day() + clock()) / 65536 + 1) * 65536 - start_clocks_of_day();
    uint32_t t = uint32_t(total_ticks() % kTicksPerDay);
    std::memcpy(&g_bda[0x6C], &t, 4);  // little-endian host
}

// ---- delivery -----------------------------------------------------------------
void deliver() {
    for (int guard = 0; guard < 32; ++guard) {
        int line = pic_next_line();
        if (line < 0) return;
        pic_acknowledge(line);
        int intno = pic_line_vector(line);
        if (g_vectors[intno]) {
            call_vector(intno);
        } else {
            // No handler: the interrupt is dismissed as the BIOS's default
            // handler does, so that the level does not stay in service.
            pic_eoi_line(line);
        }
    }
}

// The devices' hooks, gathered at start so that a PC call walks short lists.
std::vector<void (*)(uint64_t)> g_advance;
std::vector<uint64_t (*)()> g_next_event;

uint64_t next_device_event() {
    uint64_t next = UINT64_MAX;
    for (auto fn : g_next_event) {
        uint64_t e = fn();
        if (e < next) next = e;
    }
    return next;
}

void advance_devices() {
    uint64_t now = clock();
    for (auto fn : g_advance) fn(now);
}

bool windows_out = false;
uint64_t g_fast_until = 0;    // machine time (cost units) of the next settle

void plan_next_settle() {
    uint64_t next = next_device_event();
    uint64_t limit = clock() + kSettleClocks;
    if (next > limit) next = limit;
    g_fast_until = next * kCostUnit;
}
uint64_t g_generation = 1;

// The input the host posted during its call goes to the devices, in order,
// at the machine time of the call.  The inbox is emptied before the first
// entry is delivered, so that it is empty for the next host call whatever
// delivering sets off.
void take_input() {
    if (g_inbox.empty()) return;
    std::vector<Input> taking;
    taking.swap(g_inbox.entries());
    for (const Input& in : taking) deliver_input(in);
}

// Brings the machine up to the current time: the host, the devices, the
// pending interrupts.
void settle(bool force_interrupts) {
    if (g_host) {
        ++g_host_calls;
        uint64_t c = g_host->sync(clock());
        --g_host_calls;
        take_input();
        if (c > clock()) g_time64 = c * kCostUnit;
    } else {
        take_input();
    }
    advance_devices();
    update_bda_ticks();
    if (windows_out) ++g_generation;
    if (g_isr_depth == 0 && (g_if || force_interrupts)) {
        bool saved = g_if;
        g_if = true;
        deliver();
        g_if = saved;
    }
}

void run_close_handler() {
    if (!g_close_pending || g_isr_depth > 0 || g_in_close) return;
    g_close_pending = false;
    if (!g_close_handler) return;
    g_in_close = true;
    g_close_handler();
    g_in_close = false;
}

}  // namespace

// ---- devices and the bus ----------------------------------------------------------
namespace {
const char* device_name(const Device* d) { return d ? d->name : "the machine"; }

// Notes the first clash of two devices over a port or a service: two devices
// decoding one address is a machine that cannot be built.
void clash(const char* what, unsigned number, const Device* holder) {
    if (!g_start_error.empty()) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s %04Xh is held by %s and mapped again by %s", what, number,
                  device_name(holder), device_name(g_resetting));
    g_start_error = text;
}
}  // namespace

void map_ports(uint16_t first, uint16_t last, PortRead read, PortWrite write) {
    for (uint32_t p = first; p <= last; ++p) {
        if (g_resetting && g_port_owner[p] && g_port_owner[p] != g_resetting) {
            clash("port", p, g_port_owner[p]);
            continue;
        }
        g_port_owner[p] = g_resetting;
        g_port_read[p] = read;
        g_port_write[p] = write;
    }
}

void map_service(int intno, Service service) {
    intno &= 0xFF;
    if (g_resetting && g_service_owner[intno] && g_service_owner[intno] != g_resetting) {
        clash("service int", unsigned(intno), g_service_owner[intno]);
        return;
    }
    g_service_owner[intno] = g_resetting;
    g_services[intno] = service;
    g_vectors[intno] = service ? service_stub : nullptr;
}

void set_bios_vector(int intno, isr handler) { g_vectors[intno & 0xFF] = handler; }

void charge(uint64_t clocks) { g_time64 += clocks * kCostUnit; }

void attention() { g_attention = true; }

// ---- the PC call ------------------------------------------------------------------
void pc_call(uint64_t cost64) {
    uint64_t target = g_time64 + cost64;
    // Most calls change nothing that the host or a device waits for: they
    // only spend time.  The machine settles when a device's event or the
    // settling quantum is reached, or when something asked for attention
    // (an interrupt request, an end of interrupt, input, a close request).
    if (target < g_fast_until && !g_attention) {
        g_time64 = target;
        return;
    }
    g_attention = false;  // whatever asks for it from here on is seen next time
    // Step through the devices' own events that fall inside this call, so
    // that a long call (the empty loop) takes its interrupts on time.
    for (;;) {
        uint64_t ev = next_device_event();
        if (ev == UINT64_MAX || ev <= clock() || ev >= target / kCostUnit) break;
        uint64_t remaining = target - ev * kCostUnit;
        g_time64 = ev * kCostUnit;
        settle(false);
        target = g_time64 + remaining;  // handlers' time comes on top
    }
    if (target > g_time64) g_time64 = target;
    settle(false);
    run_close_handler();
    plan_next_settle();
}

void idle() {
    g_attention = false;
    uint64_t next = next_device_event();
    // Wake at least every tick so that the tick count and a real-time host's
    // events keep moving.
    uint64_t limit = clock() + 65536;
    if (next == UINT64_MAX || next > limit) next = limit;
    if (next <= clock()) next = clock() + 1;
    if (g_host) {
        ++g_host_calls;
        uint64_t c = g_host->idle_until(next);
        --g_host_calls;
        take_input();
        g_time64 = (c > clock() ? c : clock()) * kCostUnit;
    } else {
        take_input();
        g_time64 = next * kCostUnit;
    }
    advance_devices();
    update_bda_ticks();
    if (g_isr_depth == 0) {
        bool saved = g_if;
        g_if = true;
        deliver();
        g_if = saved;
    }
    run_close_handler();
    plan_next_settle();
}

void call_vector(int intno) {
    isr handler = g_vectors[intno & 0xFF];
    if (!handler) return;
    bool saved = g_if;
    g_if = false;
    ++g_isr_depth;
    handler();
    --g_isr_depth;
    g_if = saved;
}

bool interrupts_enabled() { return g_if; }
bool in_interrupt() { return g_isr_depth > 0; }

uint8_t* bda() { return g_bda; }

void screen_changed() { ++g_generation; }
uint64_t screen_generation() { return g_generation; }
void note_window_out() { windows_out = true; }
void windows_withdrawn() { windows_out = false; }

uint32_t bios_ticks() { return uint32_t(total_ticks() % kTicksPerDay); }

// ---- start-up ---------------------------------------------------------------------
namespace {
void put_word(int off, uint16_t v) {
    g_bda[off] = uint8_t(v);
    g_bda[off + 1] = uint8_t(v >> 8);
}

// What the BIOS leaves in its data area after the power-on test: the serial
// ports that are attached, the printer port, the equipment word and the
// memory size.  Devices add their own fields when they reset.
void init_bda() {
    static const uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    int serial = 0;
    for (int i = 0; i < 4; ++i)
        if (g_config.com_fitted[i]) {
            put_word(0x00 + 2 * i, kComBase[i]);
            ++serial;
        }
    put_word(0x08, 0x378);
    // Equipment: coprocessor, serial port count, one printer.
    uint16_t equipment = uint16_t(0x0002 | (serial << 9) | (1u << 14));
    put_word(0x10, equipment);
    put_word(0x13, 640);
}
}  // namespace

bool start_with(const Config& config, Host* host, const Device* const* extra, size_t extra_count) {
    g_config = config;
    g_host = host;
    g_inbox.entries().clear();
    g_time64 = 0;
    g_if = true;
    g_isr_depth = 0;
    g_close_pending = false;
    g_in_close = false;
    g_close_handler = nullptr;
    g_tick_adjust = 0;
    g_days_read = 0;
    {
        int64_t sod = config.calendar_start % 86400;
        if (sod < 0) sod += 86400;
        g_start_of_day = uint64_t(sod) * kPitHz;
    }
    g_next_tick_at = 0;
    windows_out = false;
    g_attention = true;
    g_fast_until = 0;
    ++g_generation;
    std::memset(g_vectors, 0, sizeof g_vectors);
    std::memset(g_services, 0, sizeof g_services);
    std::memset(g_port_read, 0, sizeof g_port_read);
    std::memset(g_port_write, 0, sizeof g_port_write);
    std::memset(g_port_owner, 0, sizeof g_port_owner);
    std::memset(g_service_owner, 0, sizeof g_service_owner);
    g_start_error.clear();
    std::memset(g_bda, 0, sizeof g_bda);
    init_bda();
    g_advance.clear();
    g_next_event.clear();
    auto add = [](const Device& d) {
        g_resetting = &d;
        if (d.reset) d.reset(g_config);
        if (d.advance) g_advance.push_back(d.advance);
        if (d.next_event) g_next_event.push_back(d.next_event);
    };
    for (const Device* d : kDevices) add(*d);
    for (size_t i = 0; i < extra_count; ++i) add(*extra[i]);
    g_resetting = nullptr;
    update_bda_ticks();
    g_started = true;
    return g_start_error.empty();
}

bool start(const Config& config, Host* host) { return start_with(config, host, nullptr, 0); }

const std::string& start_error() { return g_start_error; }

const Config& config() { return g_config; }

Host* attached_host() { return g_host; }
bool in_host_call() { return g_host_calls > 0; }

uint64_t clock() { return g_time64 / kCostUnit; }

int64_t calendar_now() { return g_config.calendar_start + int64_t(clock() / kPitHz); }

// ---- input ----------------------------------------------------------------------------
Inbox& inbox() { return g_inbox; }

void Inbox::post(const Input& input) {
    // Motion of nothing, and a mouse in a machine without one, reach no
    // device: they are not input.
    if (input.kind == Input::MouseMove && input.a == 0 && input.b == 0) return;
    if ((input.kind == Input::MouseMove || input.kind == Input::MousePress) && !g_config.mouse) return;
    entries_.push_back(input);
    // Posted outside a host call (a test's own input): the next PC call
    // settles and takes it.  Inside one, the machine takes it as the call
    // returns anyway.
    if (g_host_calls == 0) g_attention = true;
}

void Inbox::key_byte(uint8_t code) {
    Input in;
    in.kind = Input::Key;
    in.a = code;
    post(in);
}

void Inbox::key_bytes(const std::vector<uint8_t>& codes) {
    for (uint8_t c : codes) key_byte(c);
}

void Inbox::mouse_move(int dx, int dy) {
    Input in;
    in.kind = Input::MouseMove;
    in.a = dx;
    in.b = dy;
    post(in);
}

void Inbox::mouse_press(unsigned buttons) {
    Input in;
    in.kind = Input::MousePress;
    in.a = int(buttons & 7);
    post(in);
}

void Inbox::joy_input(double x, double y, unsigned buttons) {
    Input in;
    in.kind = Input::Joy;
    in.x = x;
    in.y = y;
    in.a = int(buttons);
    post(in);
}

void Inbox::joy_detach() {
    Input in;
    in.kind = Input::JoyDetach;
    post(in);
}

void Inbox::request_close() {
    Input in;
    in.kind = Input::Close;
    post(in);
}

void deliver_input(const Input& in) {
    switch (in.kind) {
    case Input::Key: key_byte(uint8_t(in.a)); break;
    case Input::MouseMove: mouse_move(in.a, in.b); break;
    case Input::MousePress: mouse_press(unsigned(in.a)); break;
    case Input::Joy: joy_input(in.x, in.y, unsigned(in.a)); break;
    case Input::JoyDetach: joy_detach(); break;
    case Input::Close: request_close(); break;
    }
}

void request_close() {
    assert(!in_host_call() && "a host posts its input to the inbox");
    g_close_pending = true;
    g_attention = true;
}
void set_close_handler(void (*handler)()) { g_close_handler = handler; }

// ---- BIOS time of day (int 1Ah) -------------------------------------------------------
namespace {
void int1a(REGS& r, SREGS&) {
    switch (r.h.ah) {
    case 0x00: {
        uint64_t total = total_ticks();
        uint64_t days = total / kTicksPerDay;
        uint32_t t = uint32_t(total % kTicksPerDay);
        r.h.al = days > g_days_read ? 1 : 0;
        g_days_read = days;
        r.x.cx = uint16_t(t >> 16);
        r.x.dx = uint16_t(t);
        break;
    }
    case 0x01: {
        uint32_t want = (uint32_t(r.x.cx) << 16) | r.x.dx;
        uint64_t total = total_ticks();
        uint64_t day_start = total - total % kTicksPerDay;
        g_tick_adjust += int64_t(day_start + want) - int64_t(total);
        g_next_tick_at = 0;
        update_bda_ticks();
        break;
    }
    default:
        r.x.cflag = 1;
        break;
    }
}

void time_reset(const Config&) { map_service(0x1A, int1a); }
}  // namespace

const Device kBiosTime = {"bios-time", time_reset, nullptr, nullptr};

}  // namespace pc

// ---- the program's face: ports, vectors, services, memory windows -----------------------
using namespace pc;

uint8_t inportb(uint16_t port) {
    pc_call(kPortCost);
    PortRead read = g_port_read[port];
    return read ? read(port) : 0xFF;
}

void outportb(uint16_t port, uint8_t value) {
    pc_call(kPortCost);
    PortWrite write = g_port_write[port];
    if (write) write(port, value);
}

isr getvect(int intno) { return g_vectors[intno & 0xFF]; }
void setvect(int intno, isr handler) { g_vectors[intno & 0xFF] = handler; }

void disable() { g_if = false; }

void enable() {
    g_if = true;
    // Like sti: a request held back by cli is taken at once.
    if (g_isr_depth == 0 && g_started) deliver();
}

int int86x(int intno, REGS* in, REGS* out, SREGS* s) {
    intno &= 0xFF;
    pc_call(intno == 0x1A ? kTickReadCost : kServiceCost);
    REGS r = *in;
    SREGS local{};
    SREGS& sr = s ? *s : local;
    r.x.cflag = 0;
    if (g_vectors[intno] == service_stub && g_services[intno]) {
        g_services[intno](r, sr);
    } else if (g_vectors[intno]) {
        call_vector(intno);
    }
    r.x.flags = uint16_t((r.x.flags & ~1u) | (r.x.cflag ? 1u : 0u));
    *out = r;
    return r.x.ax;
}

int int86(int intno, REGS* in, REGS* out) { return int86x(intno, in, out, nullptr); }

namespace {
// The expanded-memory page frame, 64 KB from segment E000h.
constexpr uint32_t kFrameBase = uint32_t(kEmsFrameSegment) << 4;

uint8_t memory_read(uint32_t linear) {
    if (linear >= 0x400 && linear < 0x500) {
        update_bda_ticks();
        return g_bda[linear - 0x400];
    }
    if (linear >= 0xA0000 && linear < 0xC0000) return vga::read_byte(linear);
    if (linear >= kFrameBase && linear < kFrameBase + 0x10000) {
        uint8_t* frame = ems_frame();
        return frame ? frame[linear - kFrameBase] : 0;
    }
    const uint32_t driver = uint32_t(ems_driver_segment()) << 4;
    uint8_t value = 0;
    if (driver && linear >= driver && linear < driver + 0x100 && ems_driver_byte(uint16_t(linear - driver), value))
        return value;
    if (mouse_code_byte(linear, value)) return value;
    return 0;
}

void memory_write(uint32_t linear, uint8_t value) {
    if (linear >= 0xA0000 && linear < 0xC0000) {
        vga::write_byte(linear, value);
    } else if (linear >= 0x400 && linear < 0x500) {
        g_bda[linear - 0x400] = value;
    } else if (linear >= kFrameBase && linear < kFrameBase + 0x10000) {
        if (uint8_t* frame = ems_frame()) frame[linear - kFrameBase] = value;
    }
}
}  // namespace

namespace {
// The cost of a call that most often only spends time, without a call into
// the machine's settling when nothing is due (presents write thousands of
// bytes a frame).
inline void spend(uint64_t cost64) {
    const uint64_t target = g_time64 + cost64;
    if (target < g_fast_until && !g_attention)
        g_time64 = target;
    else
        pc_call(cost64);
}
}  // namespace

void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
    spend(kVideoByteCost);
    memory_write((uint32_t(seg) << 4) + off, value);
}

void pokeb_run(uint16_t seg, uint16_t off, const uint8_t* src, uint16_t count) {
    while (count > 0) {
        // The bytes whose cost stays short of the next settle only spend
        // time, as pokeb's fast path does: they go as one run.  The byte that
        // reaches the settle goes through the PC call first, as its pokeb
        // would.
        uint64_t quiet = 0;
        if (!g_attention && g_fast_until > g_time64) quiet = (g_fast_until - g_time64 - 1) / kVideoByteCost;
        const uint32_t n = uint32_t(std::min<uint64_t>({quiet, count, 0x10000u - off}));
        const uint32_t linear = (uint32_t(seg) << 4) + off;
        if (n > 0) {
            g_time64 += uint64_t(n) * kVideoByteCost;
            if (linear >= 0xA0000 && linear + n <= 0xB0000) {
                vga::write_run(linear, src, n);
            } else {
                for (uint32_t i = 0; i < n; ++i) memory_write(linear + i, src[i]);
            }
        } else {
            pc_call(kVideoByteCost);
            memory_write(linear, *src);
        }
        const uint32_t done = n > 0 ? n : 1;
        src += done;
        off = uint16_t(off + done);
        count = uint16_t(count - done);
    }
}

void pokeb_rect(uint16_t seg, uint16_t off, uint16_t stride, const uint8_t* src, uint16_t src_stride,
                uint16_t width, uint16_t rows) {
    const uint32_t linear = (uint32_t(seg) << 4) + off;
    const uint64_t span = rows ? uint64_t(rows - 1) * stride + width : 0;
    // Inside the planes' window and without the offset wrapping, the rows
    // that go up before the next settle are one write; the row that reaches
    // it goes as pokeb_run would take it.  Anything else row by row.
    const bool window = width > 0 && uint32_t(off) + span <= 0x10000 && linear >= 0xA0000 && linear + span <= 0xB0000;
    uint16_t r = 0;
    while (r < rows) {
        uint64_t fit = 0;
        if (window && !g_attention && g_fast_until > g_time64)
            fit = std::min<uint64_t>((g_fast_until - g_time64 - 1) / kVideoByteCost / width, rows - r);
        if (fit > 0) {
            g_time64 += fit * width * kVideoByteCost;
            vga::write_rect(linear + uint32_t(r) * stride, stride, src + size_t(r) * src_stride, src_stride, width,
                            uint32_t(fit));
            r = uint16_t(r + fit);
            continue;
        }
        pokeb_run(seg, uint16_t(off + uint32_t(r) * stride), src + size_t(r) * src_stride, width);
        ++r;
    }
}

namespace {
void port_out(uint16_t port, uint8_t value) {
    spend(kPortCost);
    if (PortWrite write = g_port_write[port]) write(port, value);
}
}  // namespace

namespace {
// The adapter's own handler of the sequencer's ports.
const PortWrite kAdapterPorts = vga::port_writer();

// A masked rectangle in pieces around the machine's settles.
[[gnu::noinline]] void masked_walk(uint16_t off, uint16_t stride, const uint8_t* src, const uint8_t* masks,
                                   uint16_t width, uint16_t rows, bool adapter_ports) {
    vga::MaskedWrite w{off, stride, src, masks, width, rows};
    while (!vga::masked_done(w)) {
        // In the 16-colour mode the VGA model writes the pieces that only
        // spend time.  The item that reaches the next settle (and anything
        // in another mode, or with the sequencer's ports taken over) goes
        // through the PC call first, as the port write or byte write it is
        // would.
        if (video_mode() == 0x12 && adapter_ports) {
            const uint64_t budget = !g_attention && g_fast_until > g_time64 ? g_fast_until - g_time64 - 1 : 0;
            g_time64 += vga::write_masked(w, budget, kPortCost, kVideoByteCost);
            if (vga::masked_done(w)) break;
        }
        const size_t at = size_t(w.r) * stride + w.c;
        if (!w.mask_set) {
            if (w.first || masks[at] != w.last) {
                if (w.ports_done == 0) {
                    port_out(0x3C4, 2);
                    w.ports_done = 1;
                    continue;
                }
                port_out(0x3C5, masks[at]);
                w.ports_done = 0;
                w.last = masks[at];
                w.first = false;
            }
            w.mask_set = true;
            continue;
        }
        w.mask_set = false;
        pc_call(kVideoByteCost);
        memory_write(0xA0000 + ((uint32_t(off) + uint32_t(at)) & 0xFFFF), src[at]);
        if (++w.c == width) {
            w.c = 0;
            ++w.r;
        }
    }
}
}  // namespace

void pokeb_masked(uint16_t off, uint16_t stride, const uint8_t* src, const uint8_t* masks, uint16_t width,
                  uint16_t rows) {
    const bool adapter_ports = g_port_write[0x3C4] == kAdapterPorts && g_port_write[0x3C5] == kAdapterPorts;
    // A rectangle that fits before the next settle (most: a dot, a short
    // line) is written whole.
    if (adapter_ports && !g_attention && g_fast_until > g_time64) {
        if (const uint64_t spent = vga::write_masked_whole(off, stride, src, masks, width, rows,
                                                           g_fast_until - g_time64 - 1, kPortCost, kVideoByteCost)) {
            g_time64 += spent;
            return;
        }
    }
    masked_walk(off, stride, src, masks, width, rows, adapter_ports);
}

uint8_t peekb(uint16_t seg, uint16_t off) {
    spend(kVideoByteCost);
    return memory_read((uint32_t(seg) << 4) + off);
}

uint8_t* video_memory(uint16_t segment) {
    if (segment == kEmsFrameSegment) return ems_frame();
    uint8_t* p = vga::window(segment);
    // Writes through a window to the visible screen cannot be seen one by
    // one, so every settle counts as a change while one is out.  The
    // monochrome page is never on the screen.
    if (p && segment != 0xB000) note_window_out();
    return p;
}

void spin_loop(uint32_t iterations) { pc_call(uint64_t(iterations) * kSpinCost); }

long dos_time() { return long(calendar_now()); }

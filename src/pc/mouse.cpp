// The mouse and its driver (int 33h).  The host reports motion in mickeys
// (the mouse's own counts) and the state of the buttons; the driver turns
// mickeys into a position on its virtual screen (640 wide in every mode the
// program uses; 200 rows in text and 320 x 200 modes, 480 in 640 x 480) by
// the mickey-to-pixel ratio, keeps the program's limits, counts the motion
// for function 0Bh and the presses and releases of each button.
//
// A machine without a mouse has no driver: the vector of int 33h is the
// BIOS's dummy handler, a lone IRET, which is how a program tells.

#include "pc/mouse.h"

#include <cassert>
#include <algorithm>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

// Where the driver's entry lies in memory, as int 21h AH = 35h reports it,
// and what its first bytes are: a short jump over the driver's header.
constexpr uint16_t kDriverSegment = 0x0C80;
constexpr uint8_t kDriverEntry[2] = {0xEB, 0x10};
// The BIOS's dummy interrupt handler: an IRET in the system ROM.
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kRomIretOffset = 0xFF53;
constexpr uint8_t kIret = 0xCF;

// The machine time after the last motion read during which the program
// counts as steering by mickeys.
const uint64_t kSteeringHold = ms_to_clocks(250);

struct Mouse {
    bool present = false;
    isr entry = nullptr;          // the driver's vector while it is installed
    int x = 0, y = 0;             // driver position, virtual screen
    int rem_x = 0, rem_y = 0;     // mickeys x 8 not yet turned into pixels
    unsigned buttons = 0;
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int visible = -1;             // the driver's own cursor shows at 0
    int ratio_x = 8, ratio_y = 16;  // mickeys per 8 pixels
    int16_t count_x = 0, count_y = 0;  // motion since the last AX = 0Bh
    uint16_t presses[3] = {}, releases[3] = {};
    int press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};
    bool motion_read = false;     // AX = 0Bh has been called
    uint64_t last_motion_read = 0;
};
Mouse g;

void iret_stub() {}

int virtual_height() { return video_mode() == 0x12 ? 480 : 200; }

void clamp_position() {
    g.x = std::clamp(g.x, g.min_x, g.max_x);
    g.y = std::clamp(g.y, g.min_y, g.max_y);
}

void set_range(int& lo, int& hi, uint16_t a, uint16_t b) {
    const int p = int16_t(a), q = int16_t(b);
    lo = std::min(p, q);
    hi = std::max(p, q);
    clamp_position();
}

void reset_driver() {
    const bool present = g.present;
    const isr entry = g.entry;
    const bool motion_read = g.motion_read;
    const uint64_t last_read = g.last_motion_read;
    const unsigned buttons = g.buttons;
    g = Mouse{};
    g.present = present;
    g.entry = entry;
    g.motion_read = motion_read;
    g.last_motion_read = last_read;
    g.buttons = buttons;  // the buttons are held or not whatever the driver does
    g.max_y = virtual_height() - 1;
    g.x = 320;
    g.y = virtual_height() / 2;
}

// Turns a motion in mickeys into pixels at `ratio` mickeys per 8 pixels,
// carrying what is left over to the next motion.
int pixels(int mickeys, int ratio, int& rem) {
    const int total = rem + mickeys * 8;
    const int step = total / ratio;
    rem = total - step * ratio;
    return step;
}

void int33(REGS& r, SREGS&) {
    switch (r.x.ax) {
    case 0x0000:  // reset, with the hardware
    case 0x0021:  // software reset
        reset_driver();
        r.x.ax = 0xFFFF;
        r.x.bx = 2;
        break;
    case 0x0001:  // show the driver's cursor
        if (g.visible < 0) ++g.visible;
        break;
    case 0x0002:  // hide it
        --g.visible;
        break;
    case 0x0003:  // position and buttons
        r.x.bx = uint16_t(g.buttons & 7);
        r.x.cx = uint16_t(g.x);
        r.x.dx = uint16_t(g.y);
        break;
    case 0x0004:  // set the position
        g.x = int16_t(r.x.cx);
        g.y = int16_t(r.x.dx);
        g.rem_x = g.rem_y = 0;
        clamp_position();
        break;
    case 0x0005:  // presses of a button since the last call
    case 0x0006: {  // releases
        const bool press = r.x.ax == 0x0005;
        const unsigned b = r.x.bx;
        r.x.ax = uint16_t(g.buttons & 7);
        if (b > 2) {
            r.x.bx = r.x.cx = r.x.dx = 0;
            break;
        }
        uint16_t& count = press ? g.presses[b] : g.releases[b];
        r.x.bx = count;
        r.x.cx = uint16_t(press ? g.press_x[b] : g.release_x[b]);
        r.x.dx = uint16_t(press ? g.press_y[b] : g.release_y[b]);
        count = 0;
        break;
    }
    case 0x0007:  // horizontal limits
        set_range(g.min_x, g.max_x, r.x.cx, r.x.dx);
        break;
    case 0x0008:  // vertical limits
        set_range(g.min_y, g.max_y, r.x.cx, r.x.dx);
        break;
    case 0x000B:  // motion counters, cleared by the read
        r.x.cx = uint16_t(g.count_x);
        r.x.dx = uint16_t(g.count_y);
        g.count_x = g.count_y = 0;
        g.motion_read = true;
        g.last_motion_read = clock();
        break;
    case 0x000F:  // mickeys per 8 pixels; nonsense values are ignored
        if (r.x.cx >= 1 && r.x.cx <= 0x7FFF) g.ratio_x = r.x.cx;
        if (r.x.dx >= 1 && r.x.dx <= 0x7FFF) g.ratio_y = r.x.dx;
        break;
    default:
        break;
    }
}

void reset(const Config& config) {
    g = Mouse{};
    g.present = config.mouse;
    if (g.present) {
        map_service(0x33, int33);
        g.entry = getvect(0x33);
    } else {
        map_service(0x33, nullptr);
        set_bios_vector(0x33, iret_stub);
    }
    reset_driver();
}

}  // namespace

const Device kMouseDriver = {"mouse", reset, nullptr, nullptr};

void mouse_move(int dx, int dy) {
    assert(!in_host_call() && "a host posts its input to the inbox");
    if (!g.present || (dx == 0 && dy == 0)) return;
    g.count_x = int16_t(uint16_t(g.count_x) + uint16_t(dx));
    g.count_y = int16_t(uint16_t(g.count_y) + uint16_t(dy));
    g.x += pixels(dx, g.ratio_x, g.rem_x);
    g.y += pixels(dy, g.ratio_y, g.rem_y);
    clamp_position();
    attention();
}

void mouse_press(unsigned buttons) {
    assert(!in_host_call() && "a host posts its input to the inbox");
    if (!g.present) return;
    buttons &= 7;
    const unsigned changed = g.buttons ^ buttons;
    for (int b = 0; b < 3; ++b) {
        if (!(changed & (1u << b))) continue;
        if (buttons & (1u << b)) {
            ++g.presses[b];
            g.press_x[b] = g.x;
            g.press_y[b] = g.y;
        } else {
            ++g.releases[b];
            g.release_x[b] = g.x;
            g.release_y[b] = g.y;
        }
    }
    g.buttons = buttons;
    attention();
}

void mouse_screen_mickeys(int& across, int& down) {
    across = 640 * g.ratio_x / 8;
    down = virtual_height() * g.ratio_y / 8;
}

bool mouse_steering() {
    return g.present && g.motion_read && video_mode() == 0x12 && clock() - g.last_motion_read <= kSteeringHold;
}

bool mouse_vector_address(uint16_t& segment, uint16_t& offset) {
    const isr v = getvect(0x33);
    if (v == nullptr) return false;
    if (v == iret_stub) {
        segment = kRomSegment;
        offset = kRomIretOffset;
        return true;
    }
    if (g.present && v == g.entry) {
        segment = kDriverSegment;
        offset = 0;
        return true;
    }
    return false;
}

bool mouse_code_byte(uint32_t linear, uint8_t& value) {
    if (linear == (uint32_t(kRomSegment) << 4) + kRomIretOffset) {
        value = kIret;
        return true;
    }
    const uint32_t driver = uint32_t(kDriverSegment) << 4;
    if (g.present && linear >= driver && linear < driver + sizeof kDriverEntry) {
        value = kDriverEntry[linear - driver];
        return true;
    }
    return false;
}

}  // namespace pc

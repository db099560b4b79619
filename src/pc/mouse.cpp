// The mouse and its driver (int 33h): the host reports the position in
// pixels of the mode that is set and the buttons; the driver keeps its own
// position in its virtual screen (640 wide, 200 high in mode 13h), the
// limits set by the program and the motion counters in mickeys.

#include <algorithm>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Mouse {
    int x = 0, y = 0;            // driver position, virtual screen
    unsigned buttons = 0;
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int visible = -1;            // shown while 0
    int mickey_x = 0, mickey_y = 0;  // motion since the last AX = 0Bh
    int host_x = 0, host_y = 0;  // last position from the host, in mode pixels
    unsigned presses[3] = {}, releases[3] = {};
    int press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};
};
Mouse g;

int screen_height() { return video_mode() == 0x12 ? 480 : video_mode() == 0x13 ? 200 : 200; }
int x_scale() { return video_mode() == 0x13 ? 2 : 1; }

void default_ranges() {
    g.min_x = 0;
    g.max_x = 639;
    g.min_y = 0;
    g.max_y = screen_height() - 1;
}

void clamp_position() {
    g.x = std::clamp(g.x, g.min_x, std::max(g.min_x, g.max_x));
    g.y = std::clamp(g.y, g.min_y, std::max(g.min_y, g.max_y));
}

void int33(REGS& r, SREGS&) {
    switch (r.x.ax) {
    case 0x0000:
    case 0x0021:
        default_ranges();
        g.x = (g.max_x + 1) / 2;
        g.y = (g.max_y + 1) / 2;
        g.visible = -1;
        g.mickey_x = g.mickey_y = 0;
        for (int i = 0; i < 3; ++i) g.presses[i] = g.releases[i] = 0;
        r.x.ax = 0xFFFF;
        r.x.bx = 2;
        break;
    case 0x0001:
        if (g.visible < 0) ++g.visible;
        break;
    case 0x0002: --g.visible; break;
    case 0x0003:
        r.x.bx = uint16_t(g.buttons & 7);
        r.x.cx = uint16_t(g.x);
        r.x.dx = uint16_t(g.y);
        break;
    case 0x0004:
        g.x = int16_t(r.x.cx);
        g.y = int16_t(r.x.dx);
        clamp_position();
        break;
    case 0x0005:
    case 0x0006: {
        int b = std::min<int>(r.x.bx, 2);
        bool press = r.x.ax == 0x0005;
        r.x.ax = uint16_t(g.buttons & 7);
        r.x.bx = uint16_t(press ? g.presses[b] : g.releases[b]);
        r.x.cx = uint16_t(press ? g.press_x[b] : g.release_x[b]);
        r.x.dx = uint16_t(press ? g.press_y[b] : g.release_y[b]);
        (press ? g.presses[b] : g.releases[b]) = 0;
        break;
    }
    case 0x0007:
        g.min_x = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
        g.max_x = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
        clamp_position();
        break;
    case 0x0008:
        g.min_y = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
        g.max_y = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
        clamp_position();
        break;
    case 0x000B:
        r.x.cx = uint16_t(int16_t(g.mickey_x));
        r.x.dx = uint16_t(int16_t(g.mickey_y));
        g.mickey_x = g.mickey_y = 0;
        break;
    default: break;
    }
}

void reset(const Config&) {
    g = Mouse{};
    map_service(0x33, int33);
}

}  // namespace

const Device kMouseDriver = {"mouse", reset, nullptr, nullptr};

void mouse_input(int x, int y, unsigned buttons) {
    // Motion in mickeys: 8 per 8 pixels across, 16 per 8 pixels down, the
    // driver's default ratios, measured on the driver's virtual screen.
    int dx = (x - g.host_x) * x_scale();
    int dy = y - g.host_y;
    if (video_mode() == 0x12 || video_mode() == 0x13) {
        g.mickey_x += dx;
        g.mickey_y += dy * 2;
    }
    g.host_x = x;
    g.host_y = y;
    g.x = x * x_scale();
    g.y = y;
    clamp_position();
    unsigned changed = (g.buttons ^ buttons) & 7;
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
    g.buttons = buttons & 7;
    screen_changed();
}

}  // namespace pc

// The game port (201h).  A write fires the four one-shots; each axis bit then
// reads 1 until its one-shot times out, after 24.2 us plus 0.011 us for every
// ohm of the stick's potentiometer (0 to 100 kOhm over its travel), so the
// bits fall one by one in the order of their positions.  Buttons read 0 while
// pressed.  Stick A (axis bits 0 and 1, buttons bits 4 and 5, and buttons 3
// and 4 in bits 6 and 7 as on a four-button stick) is attached only while a
// host reports one; without it, and for stick B always, the axis bits never
// fall and the port reads FFh, as on a PC with no stick plugged in.

#include <cassert>
#include <algorithm>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

constexpr double kBaseUs = 24.2;        // one-shot time at zero resistance
constexpr double kUsPerOhm = 0.011;     // and for every ohm more
constexpr double kStickOhms = 100000;   // a full-travel potentiometer

bool g_attached = false;
double g_x = 0, g_y = 0;
unsigned g_buttons = 0;
uint64_t g_fired = 0;
bool g_timing = false;

uint64_t axis_clocks(double pos) {
    const double ohms = (std::clamp(pos, -1.0, 1.0) + 1.0) / 2.0 * kStickOhms;
    const double us = kBaseUs + kUsPerOhm * ohms;
    return uint64_t(us * double(kPitHz) / 1e6 + 0.5);
}

uint8_t read201(uint16_t) {
    if (!g_attached) return 0xFF;
    uint8_t v = 0;  // idle one-shots before the first fire
    if (g_timing) {
        const uint64_t since = clock() - g_fired;
        v = 0x0C;  // stick B's one-shots never finish
        if (since < axis_clocks(g_x)) v |= 0x01;
        if (since < axis_clocks(g_y)) v |= 0x02;
    }
    const uint8_t pressed = uint8_t((g_buttons & 0x0F) << 4);
    return uint8_t(v | (0xF0 & ~pressed));
}

void write201(uint16_t, uint8_t) {
    g_fired = clock();
    g_timing = true;
}

void reset(const Config&) {
    g_attached = false;
    g_x = g_y = 0;
    g_buttons = 0;
    g_fired = 0;
    g_timing = false;
    map_ports(0x201, 0x201, read201, write201);
    bda()[0x11] |= 0x10;  // equipment word: game port present
}

}  // namespace

const Device kGamePort = {"gameport", reset, nullptr, nullptr};

void joy_input(double x, double y, unsigned buttons) {
    assert(!in_host_call() && "a host posts its input to the inbox");
    g_attached = true;
    g_x = x;
    g_y = y;
    g_buttons = buttons;
}

void joy_detach() {
    assert(!in_host_call() && "a host posts its input to the inbox");
    g_attached = false;
    g_x = g_y = 0;
    g_buttons = 0;
}

}  // namespace pc

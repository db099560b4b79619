// The game port (201h): a write fires the one-shots, and each axis bit stays
// set for a time that grows with the stick's position, about 24.2 us plus
// 11 us for every percent of its travel (a 100 kOhm stick).  Stick A is
// attached (axes bits 0 and 1, buttons bits 4 and 5); stick B is not, so its
// axis bits never time out.  Buttons read 0 while pressed.

#include <algorithm>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

double g_x = 0, g_y = 0;
unsigned g_buttons = 0;
uint64_t g_fired = 0;
bool g_timing = false;

uint64_t axis_clocks(double pos) {
    double percent = (std::clamp(pos, -1.0, 1.0) + 1.0) * 50.0;
    double us = 24.2 + 11.0 * percent;
    return uint64_t(us * double(kPitHz) / 1e6 + 0.5);
}

uint8_t read201(uint16_t) {
    uint8_t v = 0;
    if (g_timing) {
        uint64_t since = clock() - g_fired;
        if (since < axis_clocks(g_x)) v |= 0x01;
        if (since < axis_clocks(g_y)) v |= 0x02;
        v |= 0x0C;  // stick B's one-shots never finish
    }
    uint8_t pressed = uint8_t(g_buttons & 0x0F) << 4;
    return uint8_t(v | (0xF0 & ~pressed));
}

void write201(uint16_t, uint8_t) {
    g_fired = clock();
    g_timing = true;
}

void reset(const Config&) {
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
    g_x = x;
    g_y = y;
    g_buttons = buttons;
}

}  // namespace pc

// The joystick: the game port read by timing its one-shots, the raw counts
// turned into positions by a three-point calibration, and the quick
// calibration on the text screen.

#include "svcs/joy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

// A reading flows from joy_read_raw, which times the axes into joy_raw, through scale, which maps
// each count by the calibration in joy_settings. joy_read runs both and keeps the reading before.
// The quick calibration takes three raw readings instead and rewrites those settings, so later
// readings follow it at once.
int16_t joy_enabled = 0;
int16_t joy_x = 0, joy_y = 0;
uint8_t joy_buttons = 0xF0;
int16_t joy_prev_x = 0, joy_prev_y = 0;
uint8_t joy_prev_buttons = 0xF0;

JoySettings joy_settings;
int16_t joy_raw[2] = {-1, -1};

namespace {

const char kFileName[] = "joystick.ksn";
// Unshifted positions of the last reading, kept when a calibration leaves no
// span to divide by.
int32_t last_v[2] = {0, 0};

const JoySettings kDefaults = {20, 400, 20, 400, 210, 210, 100, 100, 2, 0x201, 5000, 0};

void order(int16_t& a, int16_t& b) {
    if (a > b) {
        const int16_t t = a;
        a = b;
        b = t;
    }
}

// One axis from its raw count to the 0 .. range - 1 scale.
int16_t scale(int axis, int16_t r, int16_t low, int16_t centre, int16_t high, int16_t range) {
    // The two halves of the travel are scaled separately, so an off-centre rest position still
    // lands in the middle: low to centre gives 0 to range, centre to high gives range to twice
    // range, and the result is halved. With stops 20 and 400, centre 210 and range 100, a count of
    // 115 gives 50 and then 25, while 400 gives 200, then 100, held to 99.
    int32_t v = last_v[axis];
    if (r < centre) {
        if (centre != low) v = int32_t(range) * (r - low) / (centre - low);
    } else {
        if (high != centre) v = int32_t(range) * (r - centre) / (high - centre) + range;
    }
    last_v[axis] = v;
    if (v < 0) return 0;
    v >>= 1;
    if (v >= range) return int16_t(range - 1);
    return int16_t(v);
}

void speaker_off() { outportb(0x61, uint8_t(inportb(0x61) & ~0x03)); }

// Either bit clear counts as pressed, so 0xE0 is down and 0xF0 is not.
bool button_down() { return (joy_buttons & 0x30) != 0x30; }

// Shows the raw counts until a key or a button; false on Esc.
bool capture(int16_t& x, int16_t& y) {
    do {
        joy_read_raw();
        dos_printf("\r%5u, %5u", unsigned(uint16_t(joy_raw[0])), unsigned(uint16_t(joy_raw[1])));
        tick_next();
    } while (!kbd_hit() && !button_down());
    // Taking the key out here keeps it from ending the next capture; after a button alone there is
    // no key to take.
    if (kbd_hit() && kbd_getkey() == KEY_ESC) return false;
    x = joy_raw[0];
    y = joy_raw[1];
    return true;
}

// A button still held would end the next capture on its first reading.
void wait_release() {
    while (button_down()) {
        tick_next();
        joy_read_raw();
    }
}

}  // namespace

void joy_quick_calibration() {
    // Noted before kbd_release clears it, so that the handler can be put back at the end.
    const bool was_installed = kbd_installed();
    speaker_off();
    kbd_release();
    dos_printf("Joystick Quick Calibration.\n\n\n");
    dos_printf("NOTE! If the numbers are not changing then you must set the environment\n");
    dos_printf("variable ZAM_JOYSTICK=pxxx, where xxx is the port address of your\n");
    dos_printf("joystick (in hexadecimal; most commonly 0x201 or 0x200).\n\n");
    dos_printf("Calibration information is in the '%s' file.\n\n", kFileName);
    dos_printf("Move joystick to UPPER LEFT corner, press any key or button...\n");

    int16_t x1, y1, x2, y2, xc, yc;
    bool ok = capture(x1, y1);
    if (ok) {
        wait_release();
        dos_printf("\n\n");
        dos_printf("Move joystick to LOWER RIGHT corner, Press any key or button...\n");
        ok = capture(x2, y2);
    }
    if (ok) {
        wait_release();
        dos_printf("\n\n");
        dos_printf("Move joystick to CENTER, Press any key or button...\n");
        ok = capture(xc, yc);
    }
    if (!ok) {
        dos_printf("\n\nCalibration terminated by ESC, press any key.\n");
        kbd_getkey();
        return;
    }
    // Settings change only once all three captures have succeeded; Esc leaves the old calibration
    // in place.
    JoySettings& s = joy_settings;
    s.left = x1;
    s.top = y1;
    s.right = x2;
    s.bottom = y2;
    s.centre_x = xc;
    s.centre_y = yc;
    joy_normalise(s);
    s.calibrated = 1;
    dos_printf("\nCalibration complete... Press <Enter>...");
    while (kbd_getkey() != KEY_ENTER) {
    }
    if (was_installed) kbd_install();
}

// Three compare-and-swap steps sort each axis: 400, 210, 20 becomes 210, 400, 20, then 210, 20,
// 400, then 20, 210, 400. The gaps are then widened upwards, so 100, 105, 107 ends as 100, 110,
// 120, which gives scale a span to divide by on both sides.
void joy_normalise(JoySettings& s) {
    order(s.left, s.centre_x);
    order(s.centre_x, s.right);
    order(s.left, s.centre_x);
    order(s.top, s.centre_y);
    order(s.centre_y, s.bottom);
    order(s.top, s.centre_y);
    if (s.centre_x < s.left + 10) s.centre_x = int16_t(s.left + 10);
    if (s.right < s.centre_x + 10) s.right = int16_t(s.centre_x + 10);
    if (s.centre_y < s.top + 10) s.centre_y = int16_t(s.top + 10);
    if (s.bottom < s.centre_y + 10) s.bottom = int16_t(s.centre_y + 10);
    if (s.x_range == 0) s.x_range = s.y_range = 100;
}

uint16_t joy_port() {
    if (const char* e = dos_getenv("ZAM_JOYSTICK")) {
        const char* p = e;
        if (*p == 'p' || *p == 'P') ++p;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 16);
        // At least one digit must be read and only an h may follow the number, so p201, 0x201 and
        // 201h all give 0x201.
        if (end != p && v > 0 && v <= 0xFFFF && (*end == 0 || *end == 'h' || *end == 'H')) return uint16_t(v);
    }
    return joy_settings.port;
}

void joy_read_raw() {
    const uint16_t port = joy_port();
    const int axes = joy_settings.axes < 0 ? 0 : joy_settings.axes > 2 ? 2 : joy_settings.axes;
    joy_buttons = inportb(port);
    // Time is counted in loop passes, so an interrupt during the loop would make the counts too
    // low.
    disable();
    // The write starts the one-shots; each axis bit then stays high for a time that grows with the
    // stick's resistance.
    outportb(port, 0xFF);
    joy_raw[0] = joy_raw[1] = -1;
    for (int16_t i = 0; i < joy_settings.poll_limit; ++i) {
        const uint8_t v = inportb(port);
        bool timing = false;
        for (int a = 0; a < axes; ++a) {
            if (joy_raw[a] != -1) continue;
            // The first poll that finds the bit low is the count. An axis that stays high keeps -1
            // and holds the loop until poll_limit.
            if (!(v & (1 << a))) joy_raw[a] = i;
            else timing = true;
        }
        if (!timing) break;
    }
    enable();
}

int16_t joy_read() {
    // Saved first, because joy_read_raw overwrites joy_buttons.
    joy_prev_x = joy_x;
    joy_prev_y = joy_y;
    joy_prev_buttons = joy_buttons;
    joy_read_raw();
    const JoySettings& s = joy_settings;
    joy_x = scale(0, joy_raw[0], s.left, s.centre_x, s.right, s.x_range);
    joy_y = scale(1, joy_raw[1], s.top, s.centre_y, s.bottom, s.y_range);
    return joy_y;
}

void joy_defaults() {
    joy_settings = kDefaults;
    joy_enabled = 0;
}

void joy_reset_state() {
    joy_file_reset();
    joy_settings = kDefaults;
    joy_enabled = 0;
    joy_x = joy_y = joy_prev_x = joy_prev_y = 0;
    joy_buttons = joy_prev_buttons = 0xF0;
    joy_raw[0] = joy_raw[1] = -1;
    last_v[0] = last_v[1] = 0;
}

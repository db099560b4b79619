// The joystick's two dialogs on the 256-colour screen: switching it on or
// off with a short notice, and the quick calibration, run on the text screen
// with the 320 x 200 screen saved around it.

#include "assets/vgazip.h"
#include "pc/dos.h"
#include "svcs/joy.h"
#include "vgaprn/popup.h"

namespace {

void set_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

}  // namespace

void joy_toggle() {
    if (!joy_enabled) {
        if (!joy_settings.calibrated) joy_calibrate();
        joy_enabled = 1;
    } else {
        joy_enabled = 0;
    }
    popup_timed(1, nullptr, joy_enabled ? "Joystick On" : "Joystick Off", nullptr, 20);
}

void joy_calibrate() {
    uint8_t* under = vgazip(0, 0, 320, 200);
    set_mode(0x0003);
    joy_quick_calibration();
    set_mode(0x0013);
    vgazip_restore(under);
}


// The question which device steers the ship: one button per device allowed,
// answered by its letter, by a click on it, or by Enter or Space on the
// button under the pointer, which starts on the current device.

#include "vgaprn/askinp.h"

#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "vgaprn/popup.h"

namespace {

// Builds a popup from the devices named in a bit mask and turns a key or a click into a device
// number. askinp fills choices and allowed before popup_ask runs, because answer receives just the
// popup and the key and reads the rest from these statics. With fewer than two devices to offer,
// no question is asked.
const char* const kDeviceNames[5] = {"None", "Keyboard", "Mouse", "Joystick", "Computer"};

int16_t choices[3];
int16_t choice_count = 0;
uint16_t allowed = 0;

bool is_allowed(int16_t device) { return allowed & (0x10u << (device - 1)); }

int16_t answer(int16_t p, int16_t k) {
    switch (k) {
    case KEY_ENTER:
    case KEY_SPACE:
    case KEY_MOUSE_CLICK: {
        // A negative button number falls back to the first device offered.
        const int16_t b = popup_click(p);
        return b >= 0 ? choices[b] : choices[0];
    }
    case KEY_ESC:
    case 'Q':
    case 'q':
        return -1;
    case 'K':
    case 'k':
        return is_allowed(1) ? 1 : POPUP_WAIT;
    case 'M':
    case 'm':
        return is_allowed(2) ? 2 : POPUP_WAIT;
    case 'J':
    case 'j':
        return is_allowed(3) ? 3 : POPUP_WAIT;
    default:
        return POPUP_WAIT;
    }
}

}  // namespace

int16_t askinp(int16_t current, uint16_t flags) {
    // Below 10h no device bit is set, so the call itself is wrong and the program ends.
    if (flags < 0x10) {
        svcs_clue("askinp()");
        svcs_abort(105);
    }
    if (current < 1) current = 1;
    if (current > 3) current = 3;
    allowed = flags;
    choice_count = 0;
    int16_t default_button = -1;
    const char* labels[3];
    for (int16_t device = 1; device <= 3; ++device) {
        if (!is_allowed(device)) continue;
        // Buttons are numbered without gaps: flags 50h give choices {1, 3}, so button 1 means
        // device 3.
        if (device == current) default_button = choice_count;
        labels[choice_count] = kDeviceNames[device];
        choices[choice_count++] = device;
    }
    if (choice_count == 0) return -1;
    if (choice_count == 1) {
        popup_timed(8, nullptr, kDeviceNames[choices[0]], nullptr, 18);
        return choices[0];
    }
    const int16_t p = popup_open();
    popup_fill(p, 8);
    popup_title(p, "Please Select Input");
    popup_line(p, "  (Press Esc to cancel)");
    popup_buttons(p, choice_count, labels);
    if (default_button >= 0) popup_default(p, default_button);
    popup_draw(p);
    return popup_ask(p, answer);
}

int16_t askinp_all(int16_t current) { return askinp(current, 0x70); }

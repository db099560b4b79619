// The mouse of a host whose pointer can be held (see pointer.h).
#include "host/common/pointer.h"

#include "pc/machine.h"

namespace host {

int scaled(int value, int num, int den, long& acc) {
    if (den <= 0) return 0;
    acc += long(value) * num;
    const long whole = acc / den;
    acc -= whole * den;
    return int(whole);
}

void Pointer::ask(bool on) {
    want_ = on;
    if (platform_.capture(on)) held(on);
}

void Pointer::held(bool on) {
    if (held_ && !on && want_) let_go_ = true;
    held_ = on;
    if (!on) want_ = false;
    acc_x_ = acc_y_ = 0;
}

void Pointer::motion(int dx, int dy, int width, int height) {
    if (!held_ && pc::mouse_steering()) return;
    int across = 0, down = 0;
    pc::mouse_screen_mickeys(across, down);
    const int mx = scaled(dx, across, width, acc_x_);
    const int my = scaled(dy, down, height, acc_y_);
    if (mx || my) pc::inbox().mouse_move(mx, my);
}

void Pointer::button(unsigned bit, bool down) {
    if (!bit) return;
    if (down) {
        if (!held_ && pc::mouse_steering()) {
            // The click that takes the pointer again is not the game's.
            let_go_ = false;
            swallowed_ |= bit;
            ask(true);
            return;
        }
        buttons_ |= bit;
    } else {
        if (swallowed_ & bit) {
            swallowed_ &= ~bit;
            return;
        }
        buttons_ &= ~bit;
    }
    pc::inbox().mouse_press(buttons_);
}

void Pointer::let_go() {
    if (!held_) return;
    let_go_ = true;
    ask(false);
}

void Pointer::focus_lost() {
    if (held_) let_go_ = true;
    release_buttons();
}

void Pointer::follow() {
    if (pc::mouse_steering()) {
        if (!want_ && !let_go_) ask(true);
    } else {
        if (want_ || held_) ask(false);
        want_ = false;
        let_go_ = false;
    }
}

void Pointer::release_buttons() {
    swallowed_ = 0;
    if (buttons_) {
        buttons_ = 0;
        pc::inbox().mouse_press(0);
    }
}

}  // namespace host

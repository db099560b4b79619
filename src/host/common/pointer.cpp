// The mouse of a host whose pointer can be held (see pointer.h).
#include "host/common/pointer.h"

#include <algorithm>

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

void Pointer::tap(int x, int y, int width, int height, uint64_t clock) {
    if (width <= 0 || height <= 0) return;
    taps_.push_back(Tap{x, y, width, height});
    taps_due(clock);
}

void Pointer::taps_due(uint64_t clock) {
    const bool due = clock - tap_since_ >= kTapHold;
    if (tap_down_) {
        if (!due) return;
        tap_down_ = false;
        tap_after_ = true;
        tap_since_ = clock;
        buttons_ &= ~1u;
        pc::inbox().mouse_press(buttons_);
        return;
    }
    if (tap_after_ && !due) return;
    tap_after_ = false;
    if (taps_.empty()) return;
    const Tap t = taps_.front();
    taps_.pop_front();
    press_tap(t, clock);
}

void Pointer::press_tap(const Tap& t, uint64_t clock) {
    if (!pc::mouse_steering()) {
        // The driver's position is the program's to set, so the host does
        // not know it: the pointer goes to the top left corner first (the
        // driver stops it there) and from there to the point tapped, at the
        // middle of the picture's pixel that was touched.
        int across = 0, down = 0;
        pc::mouse_screen_mickeys(across, down);
        pc::inbox().mouse_move(-2 * across, -2 * down);
        const int x = std::clamp(t.x, 0, t.width - 1), y = std::clamp(t.y, 0, t.height - 1);
        const int mx = int((2 * int64_t(x) + 1) * across / (2 * int64_t(t.width)));
        const int my = int((2 * int64_t(y) + 1) * down / (2 * int64_t(t.height)));
        if (mx || my) pc::inbox().mouse_move(mx, my);
    }
    tap_down_ = true;
    tap_since_ = clock;
    buttons_ |= 1u;
    pc::inbox().mouse_press(buttons_);
}

void Pointer::release_buttons() {
    swallowed_ = 0;
    taps_.clear();
    tap_down_ = tap_after_ = false;
    if (buttons_) {
        buttons_ = 0;
        pc::inbox().mouse_press(0);
    }
}

}  // namespace host

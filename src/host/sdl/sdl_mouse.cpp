// The window's mouse.  The machine's mouse counts mickeys, so the window
// passes SDL's relative motion on, scaled so that moving across the picture
// once moves the driver's position across the screen once, whatever the
// window's size.  While the program steers the ship by the mouse's motion,
// the pointer is captured (relative mode: it can move on for ever without
// leaving the window); in menus, when the window loses the focus and on
// Ctrl+F10 it is set free.  A click into the window while the program still
// steers captures it again and is not given to the game.

#include "host/sdl/sdl_mouse.h"

#include <algorithm>

#include "pc/machine.h"

namespace host {

namespace {

const char* const kTitle = "Kestrion";
const char* const kCapturedTitle = "Kestrion - Ctrl+F10 releases the mouse";

unsigned button_bit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// Whole units of `value` * `num` / `den`, keeping what is left in `acc`.
int scaled(int value, int num, int den, long& acc) {
    if (den <= 0) return 0;
    acc += long(value) * num;
    const long whole = acc / den;
    acc -= whole * den;
    return int(whole);
}

}  // namespace

void SdlMouse::hints() { SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0"); }

void SdlMouse::attach(SDL_Window* window) {
    window_ = window;
    captured_ = false;
    if (window_) SDL_SetWindowTitle(window_, kTitle);
}

void SdlMouse::capture(bool on) {
    if (!window_ || on == captured_) return;
    captured_ = on;
    // Drivers without relative mode (the dummy one) still get the state, so
    // that the keys and clicks behave the same everywhere.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowTitle(window_, on ? kCapturedTitle : kTitle);
    acc_x_ = acc_y_ = 0;
}

void SdlMouse::motion(int xrel, int yrel) {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The picture is the largest 4:3 area of the window.
    const int pic_w = std::min(w, h * 4 / 3), pic_h = std::min(h, w * 3 / 4);
    int across = 0, down = 0;
    pc::mouse_screen_mickeys(across, down);
    const int dx = scaled(xrel, across, pic_w, acc_x_);
    const int dy = scaled(yrel, down, pic_h, acc_y_);
    if (dx || dy) pc::inbox().mouse_move(dx, dy);
}

bool SdlMouse::on_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // Set free while the program steers, the mouse is the desktop's.
        if (!captured_ && pc::mouse_steering()) return true;
        motion(e.motion.xrel, e.motion.yrel);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const unsigned bit = button_bit(e.button.button);
        if (!bit) return true;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            if (!captured_ && pc::mouse_steering()) {
                let_go_ = false;
                capture(true);
                swallowed_ |= bit;
                return true;
            }
            buttons_ |= bit;
        } else {
            if (swallowed_ & bit) {
                swallowed_ &= ~bit;
                return true;
            }
            buttons_ &= ~bit;
        }
        pc::inbox().mouse_press(buttons_);
        return true;
    }
    case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F10 && (e.key.keysym.mod & KMOD_CTRL) && captured_) {
            if (!e.key.repeat) {
                let_go_ = true;
                capture(false);
                f10_swallowed_ = true;
            }
            return true;
        }
        if (e.key.keysym.scancode == SDL_SCANCODE_F10 && f10_swallowed_) return true;  // its repeats
        return false;
    case SDL_KEYUP:
        if (e.key.keysym.scancode == SDL_SCANCODE_F10 && f10_swallowed_) {
            f10_swallowed_ = false;
            return true;
        }
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            if (captured_) let_go_ = true;
            capture(false);
            release_buttons();
        }
        return false;  // the window's other handling goes on
    default:
        return false;
    }
}

void SdlMouse::update() {
    if (pc::mouse_steering()) {
        if (!captured_ && !let_go_) capture(true);
    } else {
        // Out of play: the pointer is free, and the next game captures it
        // again by itself.
        capture(false);
        let_go_ = false;
    }
}

void SdlMouse::release_buttons() {
    swallowed_ = 0;
    if (buttons_) {
        buttons_ = 0;
        pc::inbox().mouse_press(0);
    }
}

}  // namespace host

// The window's mouse.  SDL's relative motion is scaled to the picture, the
// largest 4:3 area of the window; the pointer is held in relative mode, with
// the window's title saying how to let it go (Ctrl+F10).

#include "host/sdl/sdl_mouse.h"

#include <algorithm>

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

}  // namespace

void SdlMouse::hints() { SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0"); }

void SdlMouse::attach(SDL_Window* window) {
    window_ = window;
    if (window_) SDL_SetWindowTitle(window_, kTitle);
}

bool SdlMouse::capture(bool on) {
    if (!window_) return false;
    // Drivers without relative mode (the dummy one) still get the state, so
    // that the keys and clicks behave the same everywhere.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowTitle(window_, on ? kCapturedTitle : kTitle);
    return true;
}

bool SdlMouse::on_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        if (!window_) return true;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        pointer_.motion(e.motion.xrel, e.motion.yrel, std::min(w, h * 4 / 3), std::min(h, w * 3 / 4));
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        pointer_.button(button_bit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F10 && (e.key.keysym.mod & KMOD_CTRL) && pointer_.holds()) {
            if (!e.key.repeat) {
                pointer_.let_go();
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
            pointer_.let_go();  // the window sets a held pointer free itself
            pointer_.focus_lost();
        }
        return false;  // the window's other handling goes on
    default:
        return false;
    }
}

}  // namespace host

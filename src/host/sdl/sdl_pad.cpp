// Pads through SDL's game-controller mappings (the left stick, the
// triggers, A or Cross, B or Circle, X, Y, Start, Back, the shoulder buttons
// and the D-pad), and plain joysticks where SDL knows no mapping (axes 0 and
// 1 as the left stick, buttons 0 to 3 as A, B, X and Y, the first hat as the
// D-pad).  What they give the PC is the pad's mapping's (controls.cpp).  The
// first pad plugged in plays; one plugged in while the game runs works at
// once.  Pulled out, everything it held lets go; another pad still plugged
// in takes over.
#include "host/sdl/sdl_pad.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// SDL's buttons that the mapping uses, and what they are to it.
bool pad_button_of(int sdl_button, PadButton& out) {
    // `out` is written only when the result is true, so a caller must test the result before
    // reading it.
    switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LB; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RB; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpRight; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = PadButton::RS; return true;
    default: return false;
    }
}

}  // namespace

// The ceiling of 0.9 keeps the divisor in `deflection`, 1 - deadzone_, at 0.1 or more, so it can't
// reach zero.
void SdlPad::set_deadzone(double fraction) { deadzone_ = std::clamp(fraction, 0.0, 0.9); }

// What lies beyond the dead zone is stretched over the full range, so the value grows from 0 at
// its edge instead of jumping. With a dead zone of 0.2, a raw value near 19660 is about 0.6 and
// gives (0.6 - 0.2) / 0.8 = 0.5. The clamp matters for -32768, which divides to slightly less than
// -1.
double SdlPad::deflection(int value) const {
    const double v = std::clamp(value / 32767.0, -1.0, 1.0);
    const double a = std::fabs(v);
    if (a <= deadzone_) return 0.0;
    const double spread = (a - deadzone_) / (1.0 - deadzone_);
    return v < 0 ? -spread : spread;
}

// `id_` counts only while a handle is open; the handle test keeps a stale or unset id from
// matching.
bool SdlPad::ours(SDL_JoystickID id) const { return (controller_ || joystick_) && id == id_; }

// Takes a device index, which is not the instance id that later events carry, so that id is looked
// up once the device is open. SDL announces a mapped pad both as a joystick and as a controller;
// the second call finds a handle and returns.
void SdlPad::open(int device_index) {
    if (controller_ || joystick_) return;
    if (SDL_IsGameController(device_index)) {
        controller_ = SDL_GameControllerOpen(device_index);
        if (controller_) id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
    } else {
        joystick_ = SDL_JoystickOpen(device_index);
        if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
    }
    if (!controller_ && !joystick_) return;
    hat_x_ = hat_y_ = 0;
    controls_.attach();
}

// Takes an instance id. A mapped pad's removal is also reported twice, and after the first report
// `ours` no longer matches that id, so the replacement pad stays open.
void SdlPad::pulled_out(SDL_JoystickID id) {
    if (!ours(id)) return;
    // The handles must be cleared before the loop, because `open` does nothing while one is set.
    close();
    controls_.detach();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) continue;
        open(i);
        if (controller_ || joystick_) break;
    }
}

// Can be called repeatedly, since the handles are nulled. It does not tell `controls_`;
// `pulled_out` does that itself with `detach`.
void SdlPad::close() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    id_ = -1;
    hat_x_ = hat_y_ = 0;
}

// Turns hat positions into button edges, each axis on its own, releasing the old direction before
// pressing the new. From (-1, 0) to (1, 0) DpLeft goes up and then DpRight down; from (-1, 0) to
// (-1, -1) only DpUp is pressed.
void SdlPad::hat(int x, int y) {
    if (x != hat_x_) {
        if (hat_x_) controls_.button(hat_x_ < 0 ? PadButton::DpLeft : PadButton::DpRight, false);
        if (x) controls_.button(x < 0 ? PadButton::DpLeft : PadButton::DpRight, true);
    }
    if (y != hat_y_) {
        if (hat_y_) controls_.button(hat_y_ < 0 ? PadButton::DpUp : PadButton::DpDown, false);
        if (y) controls_.button(y < 0 ? PadButton::DpUp : PadButton::DpDown, true);
    }
    hat_x_ = x;
    hat_y_ = y;
}

// `which` is a device index in the added events but an instance id in the others. Events from pads
// not in use are still consumed.
bool SdlPad::on_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open(e.cdevice.which);
        return true;
    case SDL_JOYDEVICEADDED:
        open(e.jdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        pulled_out(e.cdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        pulled_out(e.jdevice.which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (!controller_ || e.caxis.which != id_) return true;
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: controls_.axis(PadAxis::LeftX, deflection(e.caxis.value)); break;
        case SDL_CONTROLLER_AXIS_LEFTY: controls_.axis(PadAxis::LeftY, deflection(e.caxis.value)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: controls_.axis(PadAxis::LeftTrigger, deflection(e.caxis.value)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: controls_.axis(PadAxis::RightTrigger, deflection(e.caxis.value)); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: controls_.axis(PadAxis::RightX, deflection(e.caxis.value)); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: controls_.axis(PadAxis::RightY, deflection(e.caxis.value)); break;
        default: break;
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (!controller_ || e.cbutton.which != id_) return true;
        PadButton b;
        if (pad_button_of(e.cbutton.button, b)) controls_.button(b, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    }
    case SDL_JOYAXISMOTION:
        // A mapped pad sends raw joystick events as well; `joystick_` is null while `controller_`
        // is open, so they are not counted twice.
        if (!joystick_ || e.jaxis.which != id_) return true;
        if (e.jaxis.axis == 0) controls_.axis(PadAxis::LeftX, deflection(e.jaxis.value));
        else if (e.jaxis.axis == 1) controls_.axis(PadAxis::LeftY, deflection(e.jaxis.value));
        return true;
    case SDL_JOYHATMOTION:
        if (!joystick_ || e.jhat.which != id_ || e.jhat.hat != 0) return true;
        // A diagonal sets two bits, so left with up becomes (-1, -1).
        hat((e.jhat.value & SDL_HAT_LEFT) ? -1 : (e.jhat.value & SDL_HAT_RIGHT) ? 1 : 0,
            (e.jhat.value & SDL_HAT_UP) ? -1 : (e.jhat.value & SDL_HAT_DOWN) ? 1 : 0);
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        // The upper bound also protects the index into `kFour`.
        if (!joystick_ || e.jbutton.which != id_ || e.jbutton.button > 3) return true;
        static const PadButton kFour[] = {PadButton::A, PadButton::B, PadButton::X, PadButton::Y};
        controls_.button(kFour[e.jbutton.button], e.type == SDL_JOYBUTTONDOWN);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace host

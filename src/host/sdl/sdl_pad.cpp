// Pads through SDL's game-controller mappings (left stick for the axes, A or
// Cross for button 1, B or Circle for button 2, X and Y for 3 and 4, the
// D-pad as a full deflection), and plain joysticks where SDL knows no mapping
// (axes 0 and 1, buttons 0 to 3, the first hat as a D-pad).  The first pad
// plugged in is the stick; one plugged in while the game runs works at once.
// Pulled out, the stick centres and its buttons let go; another pad still
// plugged in takes over.  Until a pad is seen the game port reads as a PC
// with no stick.

#include "host/sdl/sdl_pad.h"

#include <algorithm>
#include <cmath>

#include "pc/machine.h"

namespace host {

void SdlPad::set_deadzone(double fraction) { deadzone_ = std::clamp(fraction, 0.0, 0.9); }

double SdlPad::deflection(int value) const {
    const double v = std::clamp(value / 32767.0, -1.0, 1.0);
    const double a = std::fabs(v);
    if (a <= deadzone_) return 0.0;
    const double spread = (a - deadzone_) / (1.0 - deadzone_);
    return v < 0 ? -spread : spread;
}

bool SdlPad::ours(SDL_JoystickID id) const { return (controller_ || joystick_) && id == id_; }

void SdlPad::report() {
    const double x = dpad_x_ ? double(dpad_x_) : stick_x_;
    const double y = dpad_y_ ? double(dpad_y_) : stick_y_;
    pc::inbox().joy_input(x, y, buttons_);
}

void SdlPad::button(unsigned bit, bool down) {
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
    report();
}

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
    stick_x_ = stick_y_ = 0;
    dpad_x_ = dpad_y_ = 0;
    buttons_ = 0;
    report();
}

void SdlPad::pulled_out(SDL_JoystickID id) {
    if (!ours(id)) return;
    close();
    stick_x_ = stick_y_ = 0;
    dpad_x_ = dpad_y_ = 0;
    buttons_ = 0;
    report();  // centred and let go, still plugged in as far as the game knows
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) continue;
        open(i);
        if (controller_ || joystick_) break;
    }
}

void SdlPad::close() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    id_ = -1;
}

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
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_x_ = deflection(e.caxis.value);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_y_ = deflection(e.caxis.value);
        else return true;
        report();
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (!controller_ || e.cbutton.which != id_) return true;
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: button(1, down); break;
        case SDL_CONTROLLER_BUTTON_B: button(2, down); break;
        case SDL_CONTROLLER_BUTTON_X: button(4, down); break;
        case SDL_CONTROLLER_BUTTON_Y: button(8, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dpad_x_ = down ? -1 : (dpad_x_ == -1 ? 0 : dpad_x_); report(); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dpad_x_ = down ? 1 : (dpad_x_ == 1 ? 0 : dpad_x_); report(); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: dpad_y_ = down ? -1 : (dpad_y_ == -1 ? 0 : dpad_y_); report(); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dpad_y_ = down ? 1 : (dpad_y_ == 1 ? 0 : dpad_y_); report(); break;
        default: break;
        }
        return true;
    }
    case SDL_JOYAXISMOTION:
        if (!joystick_ || e.jaxis.which != id_) return true;
        if (e.jaxis.axis == 0) stick_x_ = deflection(e.jaxis.value);
        else if (e.jaxis.axis == 1) stick_y_ = deflection(e.jaxis.value);
        else return true;
        report();
        return true;
    case SDL_JOYHATMOTION:
        if (!joystick_ || e.jhat.which != id_ || e.jhat.hat != 0) return true;
        dpad_x_ = (e.jhat.value & SDL_HAT_LEFT) ? -1 : (e.jhat.value & SDL_HAT_RIGHT) ? 1 : 0;
        dpad_y_ = (e.jhat.value & SDL_HAT_UP) ? -1 : (e.jhat.value & SDL_HAT_DOWN) ? 1 : 0;
        report();
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!joystick_ || e.jbutton.which != id_ || e.jbutton.button > 3) return true;
        button(1u << e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
        return true;
    default:
        return false;
    }
}

}  // namespace host

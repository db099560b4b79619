// The window host's game pads and joysticks, through the pad's mapping
// (host/common/controls.h): as the keyboard or as the PC's analogue stick.
#pragma once

#include <SDL.h>

#include "host/common/controls.h"

namespace host {

class SdlPad {
public:
    // Deflections inside this fraction of the travel (0 .. 0.9) read as the
    // centre; the rest is spread over the whole travel.
    void set_deadzone(double fraction);
    void set_mode(PadMode mode) { controls_.set_mode(mode); }
    // The host's time, for the right stick's pointer.
    void tick(int64_t now_us) { controls_.tick(now_us); }
    // Takes the pads' events (plugged in, pulled out, sticks, buttons and
    // the D-pad).  True when the event was one of them.
    bool on_event(const SDL_Event& e);
    // Lets go of everything the pad held (the program ends).
    void close();
    // Lets go of the keys and buttons the pad holds, as if it had been let
    // go (the window lost the focus); it goes on working.
    void let_go() { controls_.detach(); }

    // A raw axis value (-32768 .. 32767) as a deflection -1 .. 1 through
    // the dead zone.
    double deflection(int value) const;

private:
    void open(int device_index);
    void pulled_out(SDL_JoystickID id);
    bool ours(SDL_JoystickID id) const;
    void hat(int x, int y);

    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;  // a stick SDL has no mapping for
    SDL_JoystickID id_ = -1;
    double deadzone_ = 0.10;
    int hat_x_ = 0, hat_y_ = 0;  // a plain joystick's hat: -1, 0, 1
    PadControls controls_;
};

}  // namespace host

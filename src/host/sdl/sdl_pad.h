// The window host's game pads and joysticks as the PC's analogue stick.
#pragma once

#include <SDL.h>

namespace host {

class SdlPad {
public:
    // Deflections inside this fraction of the travel (0 .. 0.9) read as the
    // centre; the rest is spread over the whole travel.
    void set_deadzone(double fraction);
    // Takes the pads' events (plugged in, pulled out, sticks, buttons and
    // the D-pad).  True when the event was one of them.
    bool on_event(const SDL_Event& e);
    // Lets go of everything the pad held (the program ends).
    void close();

    // A raw axis value (-32768 .. 32767) as a deflection -1 .. 1 through
    // the dead zone.
    double deflection(int value) const;

private:
    void open(int device_index);
    void pulled_out(SDL_JoystickID id);
    bool ours(SDL_JoystickID id) const;
    void report();
    void button(unsigned bit, bool down);

    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;  // a stick SDL has no mapping for
    SDL_JoystickID id_ = -1;
    double deadzone_ = 0.10;
    double stick_x_ = 0, stick_y_ = 0;  // after the dead zone
    int dpad_x_ = 0, dpad_y_ = 0;       // -1, 0, 1 while the D-pad is held
    unsigned buttons_ = 0;              // bits 0..3 = buttons 1..4
};

}  // namespace host

// The window's mouse: SDL's events into the pointer's policy
// (host/common/pointer.h), and the pointer held in relative mode.
#pragma once

#include <SDL.h>

#include "host/common/pointer.h"

namespace host {

class SdlMouse final : private Pointer::Platform {
public:
    // Hints that must be set before the renderer is made: relative motion
    // comes in the window's own units, whatever the renderer scales.
    static void hints();
    // The window whose size scales the motion and whose pointer is captured.
    void attach(SDL_Window* window);
    // Takes the mouse's events, the key that releases the capture and focus
    // loss.  True when the event is used up and goes nowhere else.
    bool on_event(const SDL_Event& e);
    // Follows the program: captures the pointer while it steers by the
    // mouse, releases it otherwise.  Called after the events are read.
    void update() { pointer_.follow(); }
    // Lets go of the buttons held (the window lost the input).
    void release_buttons() { pointer_.release_buttons(); }
    bool captured() const { return pointer_.holds(); }

private:
    bool capture(bool on) override;

    SDL_Window* window_ = nullptr;
    Pointer pointer_{*this};
    bool f10_swallowed_ = false;    // the F10 of Ctrl+F10 is the window's
};

}  // namespace host

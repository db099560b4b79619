// The window's mouse: motion in mickeys into the machine's mouse, and the
// capture of the pointer while the program steers by the mouse.
#pragma once

#include <SDL.h>

namespace host {

class SdlMouse {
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
    void update();
    // Lets go of the buttons held (the window lost the input).
    void release_buttons();
    bool captured() const { return captured_; }

private:
    void capture(bool on);
    void motion(int xrel, int yrel);

    SDL_Window* window_ = nullptr;
    bool captured_ = false;
    bool let_go_ = false;           // released by the player: wait for a click
    unsigned buttons_ = 0;          // held, as the machine knows them
    unsigned swallowed_ = 0;        // buttons whose release is not the game's
    bool f10_swallowed_ = false;    // the F10 of Ctrl+F10 is the window's
    long acc_x_ = 0, acc_y_ = 0;    // motion not yet a whole mickey
};

}  // namespace host

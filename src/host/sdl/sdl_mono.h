// The second monitor: a window of its own that shows the monochrome card's
// text page once the program has written to it.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/machine.h"

namespace host {

class MonoWindow {
public:
    ~MonoWindow() { close(); }
    // At the display refresh: opens the window when the program has first
    // written to the page and draws the page again when it changed.  Once
    // the player has closed the window it stays closed.
    void update();
    // True for an event of this window (which then is this window's alone).
    bool owns(const SDL_WindowEvent& e) const { return window_ && e.windowID == SDL_GetWindowID(window_); }
    void on_window_event(const SDL_WindowEvent& e);
    bool open() const { return window_ != nullptr; }
    void close();

private:
    void draw();

    SDL_Window* window_ = nullptr;
    bool dismissed_ = false;   // closed by the player, or it could not open
    bool invalid_ = true;      // the next update draws whatever the generation
    uint64_t shown_ = 0;       // the page's generation in the window
    pc::Picture picture_;
};

}  // namespace host

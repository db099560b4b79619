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
    // At most once a display refresh (`now` on the host's wall clock, in
    // ns): opens the window when the program has first written to the page
    // and draws the page again when it changed or the window was uncovered.
    // Once the player has closed the window it stays closed.
    void update(int64_t now);
    void set_refresh(int64_t ns) { refresh_ns_ = ns; }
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
    int64_t refresh_ns_ = 1000000000 / 60;
    int64_t last_look_ = 0;
    bool looked_ = false;
    pc::Picture picture_;
};

}  // namespace host

// The window's own conveniences, which the PC never sees: fullscreen (F11,
// Alt+Enter), screenshots (F12), the icon, the size on the desktop, standing
// still while the window lacks focus, and knowing that there is a display.
#pragma once

#include <SDL.h>

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace host {

class JournalHost;

// The window's keys.  True when `e` was one of them and is not for the PC:
// F11 and Alt+Enter switch fullscreen (the Enter of Alt+Enter, down and up,
// never reaches the PC; the Alt does), F12 takes a screenshot.
class WindowKeys {
public:
    enum Action { None, ToggleFullscreen, Screenshot };
    // What the key event asks of the window; `swallow` is set when the PC
    // must not see it.
    Action on_key(const SDL_KeyboardEvent& e, bool& swallow);

private:
    int swallowed_enter_ = -1;  // the scancode of the Enter of Alt+Enter, until it is up
};

// Fullscreen: desktop-sized, on the display the window is on.  The window is
// first made borderless and as big as the desktop, then marked fullscreen, so
// that it covers the desktop whether or not a window manager is there to
// act on the mark; leaving gives back the size and place it had.
class Fullscreen {
public:
    void set(SDL_Window* window, bool on);
    void toggle(SDL_Window* window) { set(window, !on_); }
    bool on() const { return on_; }

private:
    bool on_ = false;
    SDL_Rect saved_{0, 0, 0, 0};
};

// The name of a screenshot taken at local time `now` in the current
// directory: "kestrion-YYYYMMDD-HHMMSS.png", with "-2", "-3" ... added when a
// file of that name is there already.
std::string screenshot_name(time_t now);
// Writes the PC's screen as it is into the current directory and names it,
// its whole path, on standard error.  The name it was written under, or "" when it could not be.
std::string take_screenshot();

// The window's icon, from the game's icon picture when there is one.
void set_window_icon(SDL_Window* window);

// The window scale for the desktop: `requested` (0 for none: 2, or less on
// a small desktop) capped to what the usable area of the desktop shows,
// with a warning when a requested scale is cut.
int window_scale(int requested);

// After SDL_Init: false when the video driver is an off-screen one that
// nobody asked for (SDL_VIDEODRIVER names the drivers asked for).
bool display_is_real();

// While alive, standard error goes nowhere: the sound libraries' own pages
// of messages about a missing device stay out of the terminal.
using QuietStderr = platform::QuietErrorOutput;

}  // namespace host

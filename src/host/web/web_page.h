// The browser host's side of the page (web_page.cpp; the page's handlers are
// in web/kestrion.js): the canvas, the queue of input events the page's
// handlers fill, the pointer lock, and the figures the page can read.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

struct PageEvent {
    // KeyDown: a = USB usage of the key, b = the lower-case character the
    // layout gives it (0 for none).  KeyUp: a = usage.  MouseMove: a, b = the
    // motion; c, d = the picture's size on the page in the same units.
    // MouseButton: a = button bit (1 left, 2 right, 4 middle), b = 1 down.
    // PointerLock: a = 1 held, 0 free.  The others carry nothing.  (A pad
    // comes through its own queue, web_pad.cpp.)
    enum Kind { KeyDown = 1, KeyUp, FocusLost, MouseMove, MouseButton, PointerLock, Close };
    int kind = 0, a = 0, b = 0, c = 0, d = 0;
};

// Figures for the page's tests, read through `kestrion_stats`.
struct WebStats {
    double clock = 0;     // machine clocks since the host's first call
    double wall_ms = 0;   // wall time since then
    double uploads = 0;   // pictures put on the canvas
    double upload_pixels = 0;
    double unchanged = 0; // looks that found nothing new
    double pumps = 0;     // times the input queue was taken
    double sleeps = 0;    // times the host gave the page back
    double frames = 0;    // frames the program has paced (frame_count.cpp)
};
WebStats& web_stats();

// False, with `error` set, when the page has no canvas for the game.
bool page_attach(std::string& error);
// Every event the page queued since the last call, oldest first.
std::vector<PageEvent> page_take_events();
// Puts the `count` rectangles `parts` of `rgba` (the whole picture, `w` x
// `h`) on the canvas, which takes that size first when it differs.
void page_put_picture(const uint8_t* rgba, int w, int h, const pc::Rect* parts, size_t count);
// Gives the page back to the browser for `ms` milliseconds, or until input
// comes: true when input ended the sleep.
bool page_sleep(int ms);
// Asks the page to hold the pointer (the page asks the browser, which may
// need a click first) or to set it free.
void page_pointer_lock(bool on);
// The program has ended.
void page_finished();

}  // namespace host

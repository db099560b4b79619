// The browser host's side of a touch screen (the page's side is
// web/kestrion-touch.js): taps on the picture, what the page's touch
// controls mean now, and the time the page spent in the background.
#pragma once

#include <cstdint>

#include "host/common/pointer.h"

namespace host {

// Takes the taps the page queued and lets go of a tap's button when due
// (see Pointer::tap), and tells the page whether the PC shows play, a menu
// or text, or asks for a name (host/common/controls.h reads the screen);
// the host calls it whenever it looks for input.
void touch_pump(Pointer& pointer);
// How long the page has been away on a touch device, in the page's clock's
// nanoseconds, the time away now included.  The host's wall clock stands
// still meanwhile, so the machine stops and goes on where it was.
int64_t page_away_ns();

}  // namespace host

// Where the PC's picture goes in a window: the 4:3 screen of a PC monitor,
// in whole multiples of 640 x 480 or filling the window, centred, with black
// bars around it.
#pragma once

#include "pc/machine.h"

namespace host {

// The area of a `width` x `height` pixel window (or desktop) that shows the
// screen.  `fit` fills the largest 4:3 area; otherwise the area is the
// largest whole multiple of 640 x 480 that fits (and, in a window smaller
// than 640 x 480, the largest 4:3 area after all).
pc::Rect screen_view(int width, int height, bool fit);

// The largest window scale (a multiple of 640 x 480) that a desktop of
// `width` x `height` shows whole; at least 1.
int largest_scale(int width, int height);

}  // namespace host

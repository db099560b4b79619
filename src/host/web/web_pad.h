// The browser host's side of the page's game pad (the page's side is
// web/kestrion-pad.js): the page reads the Gamepad API and queues what
// changed; here it goes through the pad's mapping that every host shares
// (host/common/controls.h), as keys or as the PC's stick.
#pragma once

#include <cstdint>

namespace host {

// Takes what the page's pad did since the last call into the mapping, and
// lets the mapping's time go on; the host calls it whenever it looks for
// input.
void pad_pump(int64_t now_us);

}  // namespace host

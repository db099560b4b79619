// The browser host's sound: the machine's blocks go into the queue, the
// page's audio callback takes them out through the resampling feed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// A finished block of the card's output.  Dropped while the page has no
// running audio context (the player has not pressed a key or clicked yet).
void web_audio_write(const uint8_t* samples, size_t count, unsigned rate_hz);

}  // namespace host

// Inside the PC model: the BIOS keyboard buffer, for the DOS console.
#pragma once

#include <cstdint>

namespace pc::bioskbd {

// The next key word (scan code high, character low) without taking it;
// false when the buffer is empty.  `extended` gives the words of the
// enhanced keyboard services (AH = 10h/11h), otherwise the translation of
// the old services (AH = 00h/01h), which drop keys they do not know.
bool peek(uint16_t& word, bool extended);
// Takes the next key word, waiting for one.
uint16_t read(bool extended);

}  // namespace pc::bioskbd

// A PC keyboard as a window host sees it: keys by their USB usage (the
// numbering SDL's scancodes follow) and by the character the user's layout
// gives them, turned into scan code set 1 with the keyboard's own typematic
// repeat.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Set-1 make code of a key: letters and digits by the character that the
// user's layout puts on the key (`keycode`, the lower-case ASCII of a letter
// or digit, anything else ignored), every other key by its position (`usage`,
// a USB keyboard usage number).  Empty for a key the PC keyboard lacks.
std::vector<uint8_t> set1_make(int usage, int32_t keycode);
// The set-1 code of the key that types `c` on a US keyboard, and whether
// Shift is held for it; false for a character that no key types.
bool set1_char(char c, uint8_t& code, bool& shift);
// The break code that goes with a make code (empty for Pause, which has none).
std::vector<uint8_t> set1_break(const std::vector<uint8_t>& make);

class PcKeyboard {
public:
    // First repeat after this long, then one every period (10.9 a second).
    static constexpr int64_t kDelayUs = 500000;
    static constexpr int64_t kPeriodUs = 91743;

    // A key went down (not a repeat of the host's own): the bytes to send.
    std::vector<uint8_t> down(int usage, int32_t keycode, int64_t now_us);
    // A key came up: the break of whatever its press sent.
    std::vector<uint8_t> up(int usage);
    // The typematic repeat due at `now_us`: the make code of the key pressed
    // last, while it is held.
    std::vector<uint8_t> repeat(int64_t now_us);
    // Focus lost: every held key is released.
    std::vector<uint8_t> release_all();

private:
    static constexpr int kKeys = 512;
    std::vector<uint8_t> held_[kKeys];
    int repeat_key_ = -1;
    int64_t next_repeat_ = 0;
};

}  // namespace host

// Scan code set 1 from USB key usages, and the typematic repeat.
#include "host/common/keyboard.h"

#include <cstddef>

namespace host {

namespace {

struct Code {
    uint8_t code;
    bool grey;  // sent after an E0h prefix
};

// USB keyboard usages (page 7) to set 1, by position.
Code by_usage(int u) {
    if (u >= 4 && u <= 29) {  // A..Z
        static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return {letters[u - 4], false};
    }
    if (u >= 30 && u <= 39) return {static_cast<uint8_t>(0x02 + (u - 30)), false};  // 1..9, 0
    if (u >= 58 && u <= 67) return {static_cast<uint8_t>(0x3B + (u - 58)), false};  // F1..F10
    switch (u) {
    case 40: return {0x1C, false};   // Return
    case 41: return {0x01, false};   // Escape
    case 42: return {0x0E, false};   // Backspace
    case 43: return {0x0F, false};   // Tab
    case 44: return {0x39, false};   // Space
    case 45: return {0x0C, false};   // - _
    case 46: return {0x0D, false};   // = +
    case 47: return {0x1A, false};   // [ {
    case 48: return {0x1B, false};   // ] }
    case 49: return {0x2B, false};   // backslash
    case 50: return {0x2B, false};   // the key beside Enter on ISO keyboards
    case 51: return {0x27, false};   // ; :
    case 52: return {0x28, false};   // ' "
    case 53: return {0x29, false};   // ` ~
    case 54: return {0x33, false};   // , <
    case 55: return {0x34, false};   // . >
    case 56: return {0x35, false};   // / ?
    case 57: return {0x3A, false};   // Caps Lock
    case 68: return {0x57, false};   // F11
    case 69: return {0x58, false};   // F12
    case 71: return {0x46, false};   // Scroll Lock
    case 73: return {0x52, true};    // Insert
    case 74: return {0x47, true};    // Home
    case 75: return {0x49, true};    // Page Up
    case 76: return {0x53, true};    // Delete
    case 77: return {0x4F, true};    // End
    case 78: return {0x51, true};    // Page Down
    case 79: return {0x4D, true};    // Right
    case 80: return {0x4B, true};    // Left
    case 81: return {0x50, true};    // Down
    case 82: return {0x48, true};    // Up
    case 83: return {0x45, false};   // Num Lock
    case 84: return {0x35, true};    // keypad /
    case 85: return {0x37, false};   // keypad *
    case 86: return {0x4A, false};   // keypad -
    case 87: return {0x4E, false};   // keypad +
    case 88: return {0x1C, true};    // keypad Enter
    case 89: return {0x4F, false};   // keypad 1
    case 90: return {0x50, false};
    case 91: return {0x51, false};
    case 92: return {0x4B, false};
    case 93: return {0x4C, false};
    case 94: return {0x4D, false};
    case 95: return {0x47, false};
    case 96: return {0x48, false};
    case 97: return {0x49, false};   // keypad 9
    case 98: return {0x52, false};   // keypad 0
    case 99: return {0x53, false};   // keypad .
    case 100: return {0x56, false};  // the extra key beside left Shift
    case 101: return {0x5D, true};   // Menu
    case 224: return {0x1D, false};  // left Ctrl
    case 225: return {0x2A, false};  // left Shift
    case 226: return {0x38, false};  // left Alt
    case 227: return {0x5B, true};   // left Windows
    case 228: return {0x1D, true};   // right Ctrl
    case 229: return {0x36, false};  // right Shift
    case 230: return {0x38, true};   // right Alt
    case 231: return {0x5C, true};   // right Windows
    default: return {0, false};
    }
}

constexpr int kPrintScreen = 70, kPause = 72;

}  // namespace

bool set1_char(char c, uint8_t& code, bool& shift) {
    static const char plain[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./ ";
    static const char shifted[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>? ";
    static const uint8_t codes[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
                                    0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x39};
    static_assert(sizeof(plain) == sizeof(shifted) && sizeof(plain) - 1 == sizeof(codes), "table sizes");
    for (std::size_t i = 0; i < sizeof(codes); ++i) {
        if (plain[i] == c) {
            code = codes[i];
            shift = false;
            return true;
        }
        if (shifted[i] == c && c != ' ') {
            code = codes[i];
            shift = true;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> set1_make(int usage, int32_t keycode) {
    // Letters and digits as labelled: the key that types A sends A's code.
    if (keycode >= 'a' && keycode <= 'z') return {by_usage(4 + (keycode - 'a')).code};
    if (keycode >= '1' && keycode <= '9') return {static_cast<uint8_t>(0x02 + (keycode - '1'))};
    if (keycode == '0') return {0x0B};
    if (usage == kPrintScreen) return {0xE0, 0x2A, 0xE0, 0x37};
    if (usage == kPause) return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    const Code c = by_usage(usage);
    if (c.code == 0) return {};
    if (c.grey) return {0xE0, c.code};
    return {c.code};
}

std::vector<uint8_t> set1_break(const std::vector<uint8_t>& make) {
    if (make.size() == 6) return {};                                 // Pause: all sent at the press
    if (make.size() == 4) return {0xE0, 0xB7, 0xE0, 0xAA};           // Print Screen
    std::vector<uint8_t> b = make;
    if (!b.empty()) b.back() |= 0x80;
    return b;
}

std::vector<uint8_t> PcKeyboard::down(int usage, int32_t keycode, int64_t now_us) {
    if (usage < 0 || usage >= kKeys) return {};
    std::vector<uint8_t> make = set1_make(usage, keycode);
    if (make.empty()) return {};
    held_[usage] = make;
    // Only the key pressed last repeats, as on a PC keyboard; Pause and
    // Print Screen never do.
    if (make.size() <= 2) {
        repeat_key_ = usage;
        next_repeat_ = now_us + kDelayUs;
    } else {
        repeat_key_ = -1;
    }
    return make;
}

std::vector<uint8_t> PcKeyboard::up(int usage) {
    if (usage < 0 || usage >= kKeys || held_[usage].empty()) return {};
    std::vector<uint8_t> b = set1_break(held_[usage]);
    held_[usage].clear();
    if (repeat_key_ == usage) repeat_key_ = -1;
    return b;
}

std::vector<uint8_t> PcKeyboard::repeat(int64_t now_us) {
    if (repeat_key_ < 0 || now_us < next_repeat_) return {};
    next_repeat_ += kPeriodUs;
    if (next_repeat_ <= now_us) next_repeat_ = now_us + kPeriodUs;  // no burst after a stall
    return held_[repeat_key_];
}

std::vector<uint8_t> PcKeyboard::release_all() {
    std::vector<uint8_t> out;
    for (int k = 0; k < kKeys; ++k) {
        if (held_[k].empty()) continue;
        const std::vector<uint8_t> b = set1_break(held_[k]);
        out.insert(out.end(), b.begin(), b.end());
        held_[k].clear();
    }
    repeat_key_ = -1;
    return out;
}

}  // namespace host

// The BIOS keyboard handler (int 9) and keyboard services (int 16h): set-1
// scan codes become key words in the buffer of the BIOS data area as an
// enhanced-keyboard BIOS makes them, with the shift states at 40:17h/18h/96h.

#include "pc/bioskbd.h"
#include "pc/bus.h"
#include "pc/ctrlbreak.h"
#include "pc/devices.h"
#include "pc/dos.h"

namespace pc {
namespace {

// BIOS data area offsets.
constexpr int kFlags = 0x17, kFlags2 = 0x18, kAltEntry = 0x19, kHead = 0x1A, kTail = 0x1C;
constexpr int kBufStart = 0x1E, kBufEnd = 0x3E, kFlags3 = 0x96, kBreak = 0x71;

// Shift flags at 40:17h.
constexpr uint8_t kRShift = 0x01, kLShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollOn = 0x10, kNumOn = 0x20, kCapsOn = 0x40, kInsertOn = 0x80;
// 40:18h
constexpr uint8_t kLCtrl = 0x01, kLAlt = 0x02;
// 40:96h
constexpr uint8_t kLastE1 = 0x01, kLastE0 = 0x02, kRCtrl = 0x04, kRAlt = 0x08, kEnhanced = 0x10;

// Key words by scan code: plain, with Shift, with Ctrl, with Alt (0 = the
// combination gives no key).
struct Keys {
    uint16_t plain, shift, ctrl, alt;
};

const Keys kMain[0x59] = {
    {0, 0, 0, 0},                              // 00
    {0x011B, 0x011B, 0x011B, 0x0100},          // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},               // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},          // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},               // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},               // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},               // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},          // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},               // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},               // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},               // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},               // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},          // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},               // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},          // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},          // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},          // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},          // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},          // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},          // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},          // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},          // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},          // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},          // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},          // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},          // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},          // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},          // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},          // 1C Enter
    {0, 0, 0, 0},                              // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},          // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},          // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},          // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},          // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},          // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},          // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},          // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},          // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},          // 26 l
    {0x273B, 0x273A, 0, 0x2700},               // 27 ; :
    {0x2827, 0x2822, 0, 0x2800},               // 28 ' "
    {0x2960, 0x297E, 0, 0x2900},               // 29 ` ~
    {0, 0, 0, 0},                              // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},          // 2B backslash |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},          // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},          // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},          // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},          // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},          // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},          // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},          // 32 m
    {0x332C, 0x333C, 0, 0x3300},               // 33 , <
    {0x342E, 0x343E, 0, 0x3400},               // 34 . >
    {0x352F, 0x353F, 0, 0x3500},               // 35 / ?
    {0, 0, 0, 0},                              // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},          // 37 keypad *
    {0, 0, 0, 0},                              // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},          // 39 Space
    {0, 0, 0, 0},                              // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},          // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},          // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},          // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},          // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},          // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},          // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},          // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},          // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},          // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},          // 44 F10
    {0, 0, 0, 0},                              // 45 Num Lock
    {0, 0, 0, 0},                              // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},               // 47 keypad 7 Home
    {0x4800, 0x4838, 0x8D00, 0},               // 48 keypad 8 Up
    {0x4900, 0x4939, 0x8400, 0},               // 49 keypad 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},          // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},               // 4B keypad 4 Left
    {0x4C00, 0x4C35, 0x8F00, 0},               // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},               // 4D keypad 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},          // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},               // 4F keypad 1 End
    {0x5000, 0x5032, 0x9100, 0},               // 50 keypad 2 Down
    {0x5100, 0x5133, 0x7600, 0},               // 51 keypad 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},               // 52 keypad 0 Ins
    {0x5300, 0x532E, 0x9300, 0},               // 53 keypad . Del
    {0, 0, 0, 0},                              // 54 SysRq
    {0, 0, 0, 0},                              // 55
    {0x565C, 0x567C, 0, 0},                    // 56 the key beside left Shift
    {0x8500, 0x8700, 0x8900, 0x8B00},          // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},          // 58 F12
};

// The grey keys, which arrive behind an E0h prefix.
struct GreyKey {
    uint8_t scan;
    Keys keys;
};
const GreyKey kGrey[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
};

uint16_t get16(int off) { return uint16_t(bda()[off] | (bda()[off + 1] << 8)); }
void put16(int off, uint16_t v) {
    bda()[off] = uint8_t(v);
    bda()[off + 1] = uint8_t(v >> 8);
}

void buffer_put(uint16_t word) {
    uint16_t tail = get16(kTail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= get16(0x82)) next = get16(0x80);
    if (next == get16(kHead)) return;  // full: the key is lost
    put16(tail, word);
    put16(kTail, next);
}

bool buffer_peek(uint16_t& word) {
    uint16_t head = get16(kHead);
    if (head == get16(kTail)) return false;
    word = get16(head);
    return true;
}

void buffer_drop() {
    uint16_t head = uint16_t(get16(kHead) + 2);
    if (head >= get16(0x82)) head = get16(0x80);
    put16(kHead, head);
}

void set_bit(int off, uint8_t bit, bool on) {
    if (on)
        bda()[off] |= bit;
    else
        bda()[off] &= uint8_t(~bit);
}

void update_combined() {
    uint8_t f2 = bda()[kFlags2], f3 = bda()[kFlags3];
    set_bit(kFlags, kCtrl, (f2 & kLCtrl) || (f3 & kRCtrl));
    set_bit(kFlags, kAlt, (f2 & kLAlt) || (f3 & kRAlt));
}

// The digit of a numeric-keypad key (not a grey key), or -1.
int keypad_digit(uint8_t scan) {
    switch (scan) {
    case 0x52: return 0;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    default: return -1;
    }
}

bool is_letter(uint16_t word) {
    uint8_t c = uint8_t(word);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void key_down(uint8_t scan, bool grey) {
    uint8_t flags = bda()[kFlags];
    bool shift = flags & (kLShift | kRShift);
    bool ctrl = flags & kCtrl;
    bool alt = flags & kAlt;

    // Ctrl+Break (and Ctrl+Scroll Lock): empty the buffer, mark the break
    // and raise int 1Bh, which runs once this handler has returned.
    if (scan == 0x46 && ctrl) {
        put16(kHead, get16(0x80));
        put16(kTail, get16(0x80));
        bda()[kBreak] |= 0x80;
        ctrl_break();
        return;
    }
    if (ctrl && alt && scan == 0x53) return;  // no restart in this machine

    // Alt held while digits are typed on the numeric keypad: the decimal
    // code they make (modulo 256) is kept at 40:19h and becomes a character
    // when Alt is released.  Any other key ends the entry.
    const int digit = grey ? -1 : keypad_digit(scan);
    if (alt && !ctrl && digit >= 0) {
        bda()[kAltEntry] = uint8_t(bda()[kAltEntry] * 10 + digit);
        return;
    }
    bda()[kAltEntry] = 0;

    const Keys* keys = nullptr;
    if (grey) {
        for (const GreyKey& k : kGrey)
            if (k.scan == scan) keys = &k.keys;
        if (!keys) return;
    } else {
        if (scan >= sizeof kMain / sizeof kMain[0]) return;
        keys = &kMain[scan];
    }
    uint16_t word;
    if (alt) {
        word = keys->alt;
    } else if (ctrl) {
        word = keys->ctrl;
    } else {
        bool use_shift = shift;
        if (!grey && is_letter(keys->plain) && (flags & kCapsOn)) use_shift = !use_shift;
        if (!grey && scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E &&
            (flags & kNumOn))
            use_shift = !use_shift;
        word = use_shift ? keys->shift : keys->plain;
    }
    if (word == 0) return;
    // Insert toggles its state when it acts as Insert.
    if (scan == 0x52 && uint8_t(word) != '0' && !alt) bda()[kFlags] ^= kInsertOn;
    buffer_put(word);
}

// The handler in the vector table at start.
void bios_int9() {
    uint8_t code = inportb(0x60);
    uint8_t& f3 = bda()[kFlags3];
    bool grey = f3 & kLastE0;
    bool pause_seq = f3 & kLastE1;
    f3 &= uint8_t(~(kLastE0 | kLastE1));
    if (code == 0xE0) {
        f3 |= kLastE0;
    } else if (code == 0xE1) {
        f3 |= kLastE1;
    } else if (pause_seq || code == 0x00 || code == 0xFF || code == 0xFA || code == 0xFE) {
        // Pause sequences and controller answers make no key.
    } else {
        bool up = code & 0x80;
        uint8_t scan = code & 0x7F;
        switch (scan) {
        case 0x2A:
        case 0x36:
            // The shifts that grey keys send around themselves are not keys.
            if (!grey) set_bit(kFlags, scan == 0x2A ? kLShift : kRShift, !up);
            break;
        case 0x1D:
            set_bit(grey ? kFlags3 : kFlags2, grey ? kRCtrl : kLCtrl, !up);
            update_combined();
            break;
        case 0x38:
            set_bit(grey ? kFlags3 : kFlags2, grey ? kRAlt : kLAlt, !up);
            update_combined();
            // The release of Alt ends a keypad entry: its code, if any, is
            // the character (with scan code 0).
            if (up && !(bda()[kFlags] & kAlt) && bda()[kAltEntry] != 0) {
                buffer_put(bda()[kAltEntry]);
                bda()[kAltEntry] = 0;
            }
            break;
        case 0x3A:
        case 0x45:
        case 0x46: {
            if (scan == 0x46 && !up && (bda()[kFlags] & kCtrl)) {
                key_down(scan, grey);
                break;
            }
            uint8_t held = scan == 0x3A ? 0x40 : scan == 0x45 ? 0x20 : 0x10;
            uint8_t state = scan == 0x3A ? kCapsOn : scan == 0x45 ? kNumOn : kScrollOn;
            if (!up && !(bda()[kFlags2] & held)) bda()[kFlags] ^= state;
            set_bit(kFlags2, held, !up);
            break;
        }
        default:
            if (!up) key_down(scan, grey);
            break;
        }
    }
    outportb(0x20, 0x20);
}

// Combinations that only the enhanced services (AH = 10h/11h) report: Alt
// with Esc, Backspace, Enter and the punctuation keys, Alt with the keypad's
// *, - and +, and keypad 5 without Num Lock.
constexpr uint16_t kEnhancedOnly[] = {
    0x0100, 0x0E00, 0x1A00, 0x1B00, 0x1C00, 0x2700, 0x2800, 0x2900,
    0x2B00, 0x3300, 0x3400, 0x3500, 0x3700, 0x4A00, 0x4C00, 0x4E00,
};

// The old services (AH = 00h/01h) know only the keys of the 84-key keyboard:
// grey keys come as 00h + scan code, and the combinations and keys beyond
// that set (F11, F12, Alt+Tab, Ctrl with the keypad ...) are dropped.
bool translate_old(uint16_t& word) {
    uint8_t ch = uint8_t(word), scan = uint8_t(word >> 8);
    if (scan == 0xE0) {  // keypad Enter and /
        word = uint16_t(((ch == 0x2F ? 0x35 : 0x1C) << 8) | ch);
        return true;
    }
    if (scan >= 0x85) return false;
    for (uint16_t w : kEnhancedOnly)
        if (word == w) return false;
    if (ch == 0xE0 && scan != 0) word = uint16_t(scan << 8);
    return true;
}

void int16(REGS& r, SREGS&) {
    switch (r.h.ah) {
    case 0x00:
    case 0x10:
        r.x.ax = bioskbd::read(r.h.ah == 0x10);
        break;
    case 0x01:
    case 0x11: {
        uint16_t w;
        if (bioskbd::peek(w, r.h.ah == 0x11)) {
            r.x.ax = w;
            r.x.flags &= uint16_t(~0x40);  // ZF clear: a key waits
            r.x.cflag = 0;
        } else {
            r.x.flags |= 0x40;
        }
        break;
    }
    case 0x02: r.h.al = bda()[kFlags]; break;
    case 0x12: {
        r.h.al = bda()[kFlags];
        uint8_t f2 = bda()[kFlags2], f3 = bda()[kFlags3];
        r.h.ah = uint8_t((f2 & 0x01) | ((f2 & 0x02) << 0) | ((f3 & kRCtrl) ? 0x04 : 0) |
                         ((f3 & kRAlt) ? 0x08 : 0) | (f2 & 0x70) | (f2 & 0x04 ? 0x80 : 0));
        break;
    }
    case 0x05:  // store a key word
        buffer_put(r.x.cx);
        r.h.al = 0;
        break;
    default: break;
    }
}

void reset(const Config&) {
    put16(0x80, kBufStart);
    put16(0x82, kBufEnd);
    put16(kHead, kBufStart);
    put16(kTail, kBufStart);
    bda()[kFlags] = 0;
    bda()[kFlags2] = 0;
    bda()[kAltEntry] = 0;
    bda()[kFlags3] = kEnhanced;
    set_bios_vector(0x09, bios_int9);
    map_service(0x16, int16);
    // Ctrl+Break's int 1Bh starts out empty: the break then reaches DOS.
    set_bios_vector(0x1B, nullptr);
}

}  // namespace

const Device kBiosKeyboard = {"bios-keyboard", reset, nullptr, nullptr};

bool keyboard_hooked() { return ::getvect(0x09) != bios_int9; }

namespace bioskbd {

bool peek(uint16_t& word, bool extended) {
    for (;;) {
        if (!buffer_peek(word)) return false;
        if (extended) return true;
        if (translate_old(word)) return true;
        buffer_drop();
    }
}

uint16_t read(bool extended) {
    for (;;) {
        uint16_t w;
        if (peek(w, extended)) {
            buffer_drop();
            return w;
        }
        idle();
    }
}

}  // namespace bioskbd
}  // namespace pc

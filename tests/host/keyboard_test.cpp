// The window host's PC keyboard: set-1 codes by layout and position, breaks
// that match their makes, and the typematic repeat.
#include <gtest/gtest.h>

#include <vector>

#include "host/common/keyboard.h"

namespace {

using Bytes = std::vector<uint8_t>;

// USB usages of a few keys (the numbering SDL's scancodes follow).
constexpr int kA = 4, kQ = 20, kW = 26, kZ = 29, k1 = 30, k0 = 39, kEnter = 40, kEsc = 41, kSemicolon = 51,
              kF1 = 58, kF11 = 68, kPrint = 70, kPause = 72, kUp = 82, kLeft = 80, kKp8 = 96, kKpEnter = 88,
              kLCtrl = 224, kLShift = 225, kLAlt = 226, kRCtrl = 228, kRAlt = 230;

TEST(Set1, MakeAndBreak) {
    struct Case {
        const char* what;
        int usage;
        int32_t keycode;
        Bytes make, brk;
    };
    const Case cases[] = {
        {"A on a US layout", kA, 'a', {0x1E}, {0x9E}},
        // French layout: the key where US has Q types A and sends A's code.
        {"A where US has Q", kQ, 'a', {0x1E}, {0x9E}},
        {"Q where US has A", kA, 'q', {0x10}, {0x90}},
        {"Z where US has W", kW, 'z', {0x2C}, {0xAC}},
        {"Y where US has Z", kZ, 'y', {0x15}, {0x95}},
        {"digit row, digits typed", k1, '1', {0x02}, {0x82}},
        {"digit row, no digit typed (by position)", k1, '&', {0x02}, {0x82}},
        {"0", k0, '0', {0x0B}, {0x8B}},
        {"M where US has ; (by keycode)", kSemicolon, 'm', {0x32}, {0xB2}},
        {"; by position", kSemicolon, ';', {0x27}, {0xA7}},
        {"Enter", kEnter, '\r', {0x1C}, {0x9C}},
        {"Esc", kEsc, 27, {0x01}, {0x81}},
        {"F1", kF1, 0, {0x3B}, {0xBB}},
        {"F11", kF11, 0, {0x57}, {0xD7}},
        {"Up is grey", kUp, 0, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"Left is grey", kLeft, 0, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"keypad 8 is not", kKp8, 0, {0x48}, {0xC8}},
        {"keypad Enter is grey", kKpEnter, 0, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"left Ctrl", kLCtrl, 0, {0x1D}, {0x9D}},
        {"right Ctrl", kRCtrl, 0, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"left Alt", kLAlt, 0, {0x38}, {0xB8}},
        {"right Alt", kRAlt, 0, {0xE0, 0x38}, {0xE0, 0xB8}},
        {"left Shift", kLShift, 0, {0x2A}, {0xAA}},
        {"Print Screen", kPrint, 0, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {"Pause has no break", kPause, 0, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {"a key the PC lacks", 104 /* F13 */, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const Bytes make = host::set1_make(c.usage, c.keycode);
        EXPECT_EQ(make, c.make) << c.what;
        EXPECT_EQ(host::set1_break(make), c.brk) << c.what;
    }
}

TEST(PcKeyboard, BreakMatchesWhatThePressSent) {
    host::PcKeyboard kb;
    // Pressed as A (layout), released after the layout changed: still A's break.
    EXPECT_EQ(kb.down(kQ, 'a', 0), Bytes({0x1E}));
    EXPECT_EQ(kb.up(kQ), Bytes({0x9E}));
    // A release without a press sends nothing.
    EXPECT_EQ(kb.up(kQ), Bytes());
    EXPECT_EQ(kb.up(kEsc), Bytes());
}

TEST(PcKeyboard, Typematic) {
    host::PcKeyboard kb;
    const int64_t d = host::PcKeyboard::kDelayUs, p = host::PcKeyboard::kPeriodUs;
    EXPECT_EQ(kb.repeat(0), Bytes());
    kb.down(kUp, 0, 1000);
    EXPECT_EQ(kb.repeat(1000 + d - 1), Bytes()) << "before the delay";
    EXPECT_EQ(kb.repeat(1000 + d), Bytes({0xE0, 0x48}));
    EXPECT_EQ(kb.repeat(1000 + d + 1), Bytes()) << "one repeat a period";
    EXPECT_EQ(kb.repeat(1000 + d + p), Bytes({0xE0, 0x48}));
    // After a stall the repeat goes on at its rate, without a burst.
    EXPECT_EQ(kb.repeat(1000 + d + 20 * p), Bytes({0xE0, 0x48}));
    EXPECT_EQ(kb.repeat(1000 + d + 20 * p + 1), Bytes());
    // A second key takes the repeat over, with a fresh delay; the first key
    // held on does not repeat any more.
    const int64_t t = 1000 + d + 21 * p;
    kb.down(kLCtrl, 0, t);
    EXPECT_EQ(kb.repeat(t + d - 1), Bytes());
    EXPECT_EQ(kb.repeat(t + d), Bytes({0x1D}));
    // Releasing the repeating key stops the repeat, though Up is still held.
    EXPECT_EQ(kb.up(kLCtrl), Bytes({0x9D}));
    EXPECT_EQ(kb.repeat(t + 10 * d), Bytes());
    // Releasing a key that is not repeating leaves the repeat alone.
    kb.down(kA, 'a', 0);
    kb.down(kEsc, 27, 0);
    EXPECT_EQ(kb.up(kA), Bytes({0x9E}));
    EXPECT_EQ(kb.repeat(d), Bytes({0x01}));
    // Pause never repeats.
    kb.down(kPause, 0, 0);
    EXPECT_EQ(kb.repeat(10 * d), Bytes());
}

TEST(PcKeyboard, ReleaseAllOnFocusLoss) {
    host::PcKeyboard kb;
    kb.down(kUp, 0, 0);
    kb.down(kLCtrl, 0, 0);
    kb.down(kPause, 0, 0);  // nothing to release for Pause
    Bytes all = kb.release_all();
    EXPECT_EQ(all, Bytes({0xE0, 0xC8, 0x9D}));  // in usage order: Up, then Ctrl
    EXPECT_EQ(kb.release_all(), Bytes());
    EXPECT_EQ(kb.repeat(10 * host::PcKeyboard::kDelayUs), Bytes());
    EXPECT_EQ(kb.up(kUp), Bytes());
}

}  // namespace

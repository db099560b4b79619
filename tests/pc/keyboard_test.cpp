// The keyboard controller and the BIOS keyboard: one byte per IRQ 1 on port
// 60h, and scan codes into key words as the BIOS makes them.

#include <initializer_list>
#include <vector>

#include "fixture.h"
#include "pc/bus.h"

namespace {

using KeyboardTest = PcTest;

std::vector<uint8_t> g_seen;
bool g_send_eoi = true;

void counting_handler() {
    g_seen.push_back(inportb(0x60));
    if (g_send_eoi) outportb(0x20, 0x20);
}

void pump(int calls) {
    for (int i = 0; i < calls; ++i) inportb(0x64);
}

void type(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc::key_byte(b);
    pump(int(bytes.size()) * 2 + 2);
}

uint16_t bios_read(uint8_t ah) {
    REGS r = regs_ax(uint16_t(ah << 8));
    int86(0x16, &r, &r);
    return r.x.ax;
}

bool bios_waiting() {
    REGS r = regs_ax(0x1100);
    int86(0x16, &r, &r);
    return !(r.x.flags & 0x40);
}

TEST_F(KeyboardTest, ControllerPresentsOneBytePerInterrupt) {
    g_seen.clear();
    g_send_eoi = true;
    setvect(9, counting_handler);
    for (uint8_t b : {0xE0, 0x48, 0xE0, 0xC8}) pc::key_byte(b);
    inportb(0x64);
    ASSERT_EQ(g_seen.size(), 1u);  // one PC call, one byte
    pump(8);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));

    // A handler that reads the byte but does not end the interrupt holds
    // the next byte back until the end-of-interrupt arrives.
    g_seen.clear();
    g_send_eoi = false;
    pc::key_byte(0x1E);
    pc::key_byte(0x9E);
    pump(5);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E}));
    outportb(0x20, 0x20);
    pump(2);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    // Status port: nothing left in the output buffer.
    EXPECT_EQ(inportb(0x64) & 1, 0);
}

TEST_F(KeyboardTest, DisabledInterruptsWaitForEnable) {
    g_seen.clear();
    g_send_eoi = true;
    setvect(9, counting_handler);
    disable();
    pc::key_byte(0x39);
    pump(5);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(pc::interrupts_enabled());
    enable();
    pump(1);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x39}));
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(KeyboardTest, BiosTurnsScanCodesIntoKeyWords) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t word;               // int 16h AH = 10h
        std::vector<int> dos_bytes;  // what getch returns, call by call
    } cases[] = {
        {"a", {0x1E, 0x9E}, 0x1E61, {'a'}},
        {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41, {'A'}},
        {"Shift+1", {0x36, 0x02, 0x82, 0xB6}, 0x0221, {'!'}},
        {"Ctrl+c", {0x1D, 0x2E, 0xAE, 0x9D}, 0x2E03, {3}},
        {"Alt+x", {0x38, 0x2D, 0xAD, 0xB8}, 0x2D00, {0, 0x2D}},
        {"Esc", {0x01, 0x81}, 0x011B, {27}},
        {"Backspace", {0x0E, 0x8E}, 0x0E08, {8}},
        {"Tab", {0x0F, 0x8F}, 0x0F09, {9}},
        {"Enter", {0x1C, 0x9C}, 0x1C0D, {13}},
        {"Ctrl+Enter", {0x1D, 0x1C, 0x9C, 0x9D}, 0x1C0A, {10}},
        {"F1", {0x3B, 0xBB}, 0x3B00, {0, 0x3B}},
        {"F10", {0x44, 0xC4}, 0x4400, {0, 0x44}},
        {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x48E0, {0xE0, 0x48}},
        {"keypad Up", {0x48, 0xC8}, 0x4800, {0, 0x48}},
        {"grey Ctrl+Left", {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}, 0x73E0, {0xE0, 0x73}},
        {"keypad Ctrl+Left", {0x1D, 0x4B, 0xCB, 0x9D}, 0x7300, {0, 0x73}},
        {"grey Ctrl+Right", {0xE0, 0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0xE0, 0x9D}, 0x74E0, {0xE0, 0x74}},
        {"grey Delete with a fake shift", {0xE0, 0x2A, 0xE0, 0x53, 0xE0, 0xD3, 0xE0, 0xAA}, 0x53E0,
         {0xE0, 0x53}},
        {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0xE00D, {13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        for (uint8_t b : c.bytes) pc::key_byte(b);
        pump(int(c.bytes.size()) * 2 + 2);
        ASSERT_TRUE(bios_waiting());
        REGS r = regs_ax(0x1100);
        int86(0x16, &r, &r);
        EXPECT_EQ(r.x.ax, c.word);
        EXPECT_EQ(pc::bda()[0x17] & 0x0F, 0);  // every shift key is up again
        for (int expect : c.dos_bytes) {
            ASSERT_EQ(kbhit(), 1);
            EXPECT_EQ(getch(), expect);
        }
        EXPECT_EQ(kbhit(), 0);
    }
}

TEST_F(KeyboardTest, LockKeysAndOldServices) {
    type({0x3A, 0xBA, 0x1E, 0x9E});  // Caps Lock, a
    EXPECT_EQ(bios_read(0x10), 0x1E41);
    EXPECT_EQ(pc::bda()[0x17] & 0x40, 0x40);
    type({0x2A, 0x1E, 0x9E, 0xAA});  // Caps Lock with Shift: lower case
    EXPECT_EQ(bios_read(0x10), 0x1E61);
    type({0x3A, 0xBA, 0x45, 0xC5, 0x48, 0xC8});  // Caps off, Num Lock on, keypad 8
    EXPECT_EQ(bios_read(0x10), 0x4838);
    // The old service gives grey keys as 00h + scan and drops F11.
    type({0x57, 0xD7, 0xE0, 0x50, 0xE0, 0xD0});
    EXPECT_EQ(bios_read(0x00), 0x5000);
    EXPECT_FALSE(bios_waiting());
}

TEST_F(KeyboardTest, OldServicesDropWhatOnlyTheEnhancedOnesKnow) {
    // Each combination followed by "a": the old services (AH = 01h, 00h)
    // skip the combination and give the "a"; the enhanced one gives both.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t enhanced;
        bool old_too;
    } cases[] = {
        {"Alt+Esc", {0x38, 0x01, 0x81, 0xB8}, 0x0100, false},
        {"Alt+Backspace", {0x38, 0x0E, 0x8E, 0xB8}, 0x0E00, false},
        {"Alt+Tab", {0x38, 0x0F, 0x8F, 0xB8}, 0xA500, false},
        {"Alt+Enter", {0x38, 0x1C, 0x9C, 0xB8}, 0x1C00, false},
        {"Alt+[", {0x38, 0x1A, 0x9A, 0xB8}, 0x1A00, false},
        {"Alt+;", {0x38, 0x27, 0xA7, 0xB8}, 0x2700, false},
        {"Alt+,", {0x38, 0x33, 0xB3, 0xB8}, 0x3300, false},
        {"Alt+/", {0x38, 0x35, 0xB5, 0xB8}, 0x3500, false},
        {"Alt+keypad -", {0x38, 0x4A, 0xCA, 0xB8}, 0x4A00, false},
        {"keypad 5", {0x4C, 0xCC}, 0x4C00, false},
        {"Ctrl+Up", {0x1D, 0x48, 0xC8, 0x9D}, 0x8D00, false},
        {"F12", {0x58, 0xD8}, 0x8600, false},
        // What the 84-key keyboard's BIOS knows stays.
        {"Alt+x", {0x38, 0x2D, 0xAD, 0xB8}, 0x2D00, true},
        {"Alt+1", {0x38, 0x02, 0x82, 0xB8}, 0x7800, true},
        {"Shift+Tab", {0x2A, 0x0F, 0x8F, 0xAA}, 0x0F00, true},
        {"Ctrl+Enter", {0x1D, 0x1C, 0x9C, 0x9D}, 0x1C0A, true},
        {"Esc", {0x01, 0x81}, 0x011B, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int old = 0; old < 2; ++old) {
            restart();
            std::vector<uint8_t> bytes = c.bytes;
            bytes.insert(bytes.end(), {0x1E, 0x9E});
            for (uint8_t b : bytes) pc::key_byte(b);
            pump(int(bytes.size()) * 2 + 2);
            if (old) {
                EXPECT_EQ(bios_read(0x01), c.old_too ? c.enhanced : 0x1E61);
                if (c.old_too) {
                    EXPECT_EQ(bios_read(0x00), c.enhanced);
                }
                EXPECT_EQ(bios_read(0x00), 0x1E61);
            } else {
                EXPECT_EQ(bios_read(0x10), c.enhanced);
                EXPECT_EQ(bios_read(0x10), 0x1E61);
            }
            EXPECT_FALSE(bios_waiting());
        }
    }
}

TEST_F(KeyboardTest, AltWithKeypadDigitsTypesTheCharacterOfThatCode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> words;  // int 16h AH = 10h, in order
    } cases[] = {
        {"Alt 1 3 0", {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}, {0x0082}},
        {"Alt 6 5 (A)", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}},
        {"right Alt 2 5 5", {0xE0, 0x38, 0x50, 0xD0, 0x4C, 0xCC, 0x4C, 0xCC, 0xE0, 0xB8}, {0x00FF}},
        {"codes past 255 wrap", {0x38, 0x50, 0xD0, 0x4C, 0xCC, 0x47, 0xC7, 0xB8}, {0x0001}},
        {"Alt 0 alone makes nothing", {0x38, 0x52, 0xD2, 0xB8}, {}},
        {"the grey keys are no digits", {0x38, 0xE0, 0x4F, 0xE0, 0xCF, 0xB8}, {0x9F00}},
        {"another key ends the entry", {0x38, 0x4F, 0xCF, 0x2D, 0xAD, 0x50, 0xD0, 0xB8}, {0x2D00, 0x0002}},
        {"Num Lock makes no difference", {0x45, 0xC5, 0x38, 0x47, 0xC7, 0xB8}, {0x0007}},
        {"nothing until Alt is released", {0x38, 0x4F, 0xCF}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        for (uint8_t b : c.bytes) pc::key_byte(b);
        pump(int(c.bytes.size()) * 2 + 2);
        for (uint16_t w : c.words) {
            ASSERT_TRUE(bios_waiting());
            EXPECT_EQ(bios_read(0x10), w);
        }
        EXPECT_FALSE(bios_waiting());
    }
    // The character reaches the program through DOS as a plain character.
    restart();
    type({0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8});
    ASSERT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 130);
    EXPECT_EQ(kbhit(), 0);
}

int g_breaks = 0;
void count_break() { ++g_breaks; }

TEST_F(KeyboardTest, CtrlBreakEmptiesTheBufferAndCallsInt1B) {
    g_breaks = 0;
    setvect(0x1B, count_break);
    type({0x1E, 0x9E, 0x30, 0xB0});
    ASSERT_TRUE(bios_waiting());
    type({0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
    EXPECT_EQ(g_breaks, 1);
    EXPECT_FALSE(bios_waiting());
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(KeyboardTest, CharacterE0AloneIsOneByte) {
    REGS r = regs_ax(0x0500);  // store a key word: character E0h, no scan code
    r.x.cx = 0x00E0;
    int86(0x16, &r, &r);
    ASSERT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0xE0);
    EXPECT_EQ(kbhit(), 0);
}

}  // namespace

namespace {

// A host on a virtual clock that types one key at a set machine time.
class TypingHost : public pc::Host {
public:
    explicit TypingHost(uint64_t when) : when_(when) {}
    uint64_t sync(uint64_t clock) override {
        if (!typed_ && clock >= when_) {
            typed_ = true;
            pc::inbox().key_byte(0x1E);
            pc::inbox().key_byte(0x9E);
        }
        return clock;
    }
    uint64_t idle_until(uint64_t deadline) override {
        ++idles;
        // Jump, but not past the key.
        return sync(!typed_ && deadline > when_ ? when_ : deadline);
    }
    int idles = 0;

private:
    uint64_t when_;
    bool typed_ = false;
};

TEST(KeyboardWaitTest, DosReadSleepsUntilTheHostTypes) {
    const uint64_t when = 3 * pc::kPitHz;  // three seconds in
    TypingHost host(when);
    pc::Config config;
    pc::start(config, &host);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(getch(), 'a');
    EXPECT_GE(pc::clock(), when);
    EXPECT_LT(pc::clock(), when + pc::ms_to_clocks(1));
    // The wait went by in jumps (to the next tick or the next block of
    // sound output), not poll by poll.
    EXPECT_GE(host.idles, 3 * 18);
    EXPECT_LE(host.idles, 2000);
    pc::start(config, nullptr);
}

}  // namespace

// The keyboard: the int 9 handler's table, key codes through DOS, the
// pushed-back key and the poll hooks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pc/kbc.h"

#include "svcs/kbd.h"
#include "svcs_fixture.h"
#include "pc/testing.h"

namespace {

using Keyboard = Machine;

TEST_F(Keyboard, HandlerKeepsHeldAndLatchedBits) {
    kbd_install();
    EXPECT_TRUE(kbd_installed());
    press(SC_CTRL);
    EXPECT_EQ(key_state[SC_CTRL], 3);
    release(SC_CTRL);
    EXPECT_EQ(key_state[SC_CTRL], 2);  // pressed since cleared, no longer held
    // A press and release between two looks still leaves the latch.
    pc::key_byte(SC_SPACE);
    pc::key_byte(SC_SPACE | 0x80);
    pump();
    EXPECT_EQ(key_state[SC_SPACE], 2);
    // While installed the BIOS sees nothing.
    EXPECT_EQ(kbd_hit(), 0);
}

TEST_F(Keyboard, PrefixBytesCountAsKeyUpsOfTheirOwnEntries) {
    kbd_install();
    struct {
        uint8_t prefix, entry;
    } cases[] = {{0xE0, 0x60}, {0xE1, 0x61}};
    for (auto c : cases) {
        key_state[c.entry] = 3;
        pc::key_byte(c.prefix);
        pc::key_byte(0x48);  // the grey Up shares the keypad's entry
        pump();
        EXPECT_EQ(key_state[c.entry], 2) << std::hex << int(c.prefix);
        EXPECT_EQ(key_state[0x48], 3);
        release(0x48);
    }
}

TEST_F(Keyboard, InstallAgainKeepsLatchesAFreshInstallClears) {
    kbd_install();
    tap(SC_P);
    kbd_install();
    EXPECT_EQ(key_state[SC_P], 2);
    kbd_release();
    EXPECT_EQ(key_state[SC_P], 2);  // release keeps the table
    kbd_install();
    EXPECT_EQ(key_state[SC_P], 0);
}

TEST_F(Keyboard, ScrollLockHandsTheKeyboardBackToTheBios) {
    kbd_install();
    press(SC_SCROLL);
    EXPECT_FALSE(kbd_installed());
    release(SC_SCROLL);
    // The table no longer follows the keys; the BIOS gets them.
    tap(0x1E);  // A
    EXPECT_EQ(key_state[0x1E], 0);
    EXPECT_EQ(kbd_getkey(), 'a');
}

TEST_F(Keyboard, KeyCodesThroughDos) {
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t code;
    } cases[] = {
        {"a", {0x1E, 0x9E}, 'a'},
        {"Esc", {0x01, 0x81}, KEY_ESC},
        {"Enter", {0x1C, 0x9C}, KEY_ENTER},
        {"F1", {0x3B, 0xBB}, KEY_F1},
        {"F10", {0x44, 0xC4}, KEY_F10},
        {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, KEY_UP},
        {"keypad Left", {0x4B, 0xCB}, KEY_LEFT},
        {"Ctrl+Enter", {0x1D, 0x1C, 0x9C, 0x9D}, KEY_CTRL_ENTER},
        {"Ctrl+Left", {0x1D, 0x4B, 0xCB, 0x9D}, KEY_CTRL_LEFT},
    };
    for (const auto& c : cases) {
        for (uint8_t b : c.bytes) pc::key_byte(b);
        pump(40);
        EXPECT_EQ(kbd_hit(), 1) << c.name;
        EXPECT_EQ(kbd_getkey(), c.code) << c.name;
        EXPECT_EQ(kbd_hit(), 0) << c.name;
    }
}

TEST_F(Keyboard, GetkeyReleasesTheKeyboardUnlessAKeyIsPushedBack) {
    kbd_install();
    kbd_unget(KEY_ESC);
    EXPECT_EQ(kbd_hit(), 1);
    EXPECT_EQ(kbd_getkey(), KEY_ESC);
    EXPECT_TRUE(kbd_installed());
    EXPECT_EQ(kbd_hit(), 0);

    // Reading a real key gives the keyboard back first.
    kbd_release();
    tap(0x1E);
    kbd_install();   // the flush of the install reads the waiting key ...
    EXPECT_FALSE(kbd_installed());  // ... and that released the keyboard again
}

TEST_F(Keyboard, FlushDropsPushedBackAndWaitingKeys) {
    tap(0x1E);
    tap(0x30);
    kbd_unget(99);
    kbd_flush();
    EXPECT_EQ(kbd_hit(), 0);
    kbd_unget(5);
    kbd_unget(-1);  // -1 empties the pushed-back key
    EXPECT_EQ(kbd_hit(), 0);
}

TEST_F(Keyboard, CharacterE0AloneIsNotAnExtendedKey) {
    // Store a character 224 with scan code 0 in the BIOS buffer.
    REGS r{};
    r.h.ah = 0x05;
    r.x.cx = 0x00E0;
    int86(0x16, &r, &r);
    ASSERT_EQ(r.h.al, 0) << "the keystroke was not stored";
    ASSERT_NE(kbhit(), 0);
    EXPECT_EQ(kbd_getkey(), 224);
}

int hook_calls[4];
void hook0() { ++hook_calls[0]; }
void hook1() { ++hook_calls[1]; }
void hook2() { ++hook_calls[2]; }
void hook3() { ++hook_calls[3]; }

TEST_F(Keyboard, ThreePollHooksRunAtEveryKeyCheck) {
    kbd_hook_add(hook0);
    kbd_hook_add(hook1);
    kbd_hook_add(hook2);
    kbd_hook_add(hook3);  // no fourth slot
    kbd_hit();
    EXPECT_EQ(hook_calls[0], 1);
    EXPECT_EQ(hook_calls[2], 1);
    EXPECT_EQ(hook_calls[3], 0);
    kbd_poll(12);
    EXPECT_EQ(hook_calls[1], 14);
    kbd_unget(1);
    kbd_getkey();
    EXPECT_EQ(hook_calls[0], 15);
    EXPECT_EQ(hook_calls[3], 0);
}

TEST_F(Keyboard, XtAcknowledgeTouchesPort61OnlyWhenAsked) {
    for (bool xt : {false, true}) {
        if (xt)
            pc::dos_setenv("KBDXT", "");
        else
            pc::dos_setenv("KBDXT", nullptr);
        kbd_install();
        outportb(0x61, 0x73);
        tap(SC_SPACE);
        if (xt)
            EXPECT_NE(pc::port61() & 0x70, 0x70) << "the pulse writes back what 61h reads";
        else
            EXPECT_EQ(pc::port61(), 0x73);
        kbd_release();
    }
    pc::dos_setenv("KBDXT", nullptr);
}

}  // namespace

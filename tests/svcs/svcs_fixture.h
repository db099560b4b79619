// A fresh machine on a virtual clock, with the keyboard and timer modules
// back at their start-of-run state.
#pragma once

#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        kbd_reset_state();
        tick_reset_state();
    }
    void TearDown() override { kbd_release(); }
    // A few PC calls, so that queued key bytes reach the int 9 handler one
    // per interrupt.
    static void pump(int calls = 8) {
        for (int i = 0; i < calls; ++i) inportb(0x64);
    }
    static void press(uint8_t scan) {
        pc::key_byte(scan);
        pump();
    }
    static void release(uint8_t scan) {
        pc::key_byte(static_cast<uint8_t>(scan | 0x80));
        pump();
    }
    static void tap(uint8_t scan) {
        press(scan);
        release(scan);
    }
};

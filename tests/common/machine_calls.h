// A fresh machine for the hosts' tests, with no host and an empty inbox, and
// the PC calls those tests make as the program would: a video mode set
// through the BIOS, a call of the mouse driver, and the program steering by
// the mouse (the game's screen, the motion counters read).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "pc/dos.h"
#include "pc/machine.h"

inline REGS mouse_call(uint16_t ax, uint16_t bx = 0) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    int86(0x33, &r, &r);
    return r;
}

inline void set_video_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

inline void steer_by_mouse() {
    set_video_mode(0x12);
    mouse_call(0x000B);
}

class FreshMachine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pc::start(pc::Config{}, nullptr));
        pc::inbox().entries().clear();
    }
    void TearDown() override { pc::inbox().entries().clear(); }
};

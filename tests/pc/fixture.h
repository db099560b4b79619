// A fresh machine for every test, on the model's own clock (no host).
#pragma once

#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/machine.h"

class PcTest : public ::testing::Test {
protected:
    void SetUp() override { pc::start(config, nullptr); }
    void restart() { pc::start(config, nullptr); }
    pc::Config config;
};

inline REGS regs_ax(uint16_t ax) {
    REGS r{};
    r.x.ax = ax;
    return r;
}

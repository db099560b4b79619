// A fresh machine on a virtual clock with the game's buffers and tables in
// place, as start-up leaves them, on the game screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/fortress.h"
#include "game/world.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vector/mono.h"
#include "vector/present.h"

class SpineMachine : public ::testing::Test {
protected:
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        kbd_reset_state();
        tick_reset_state();
        static uint8_t buffer[VEC_BYTES];
        static uint8_t colours[VEC_BYTES];
        vec_buffer = buffer;
        vec_colour_map = colours;
        std::memset(buffer, 0, sizeof buffer);
        std::memset(colours, 15, sizeof colours);
        vec_band_empty();
        trig_tables_build();
        ring_tables_build();
        direction_table_build();
        random_seed(1);
        REGS r{};
        r.x.ax = 0x0012;
        int86(0x10, &r, &r);
    }
};

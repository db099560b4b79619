// A fresh machine in the 256-colour mode, the text state at power-on, no
// font directory set, and an empty directory to write font files into.
#pragma once

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "pc/testing.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vgaprn/font.h"
#include "vgaprn/text.h"

class FontFiles : public files_test::InTempDir {
protected:
    uint8_t* s = nullptr;
    vgaprn_shapefont font{};

    void SetUp() override {
        files_test::InTempDir::SetUp();
        kbd_reset_state();
        tick_reset_state();
        vgaprn_reset_state();
        pc::dos_setenv("ZAMFONTS", nullptr);
        REGS r{};
        r.x.ax = 0x13;
        int86(0x10, &r, &r);
        s = video_memory(0xA000);
    }
    void TearDown() override {
        vgaprn_font_free(&font);
        pc::dos_setenv("ZAMFONTS", nullptr);
        files_test::InTempDir::TearDown();
    }
};

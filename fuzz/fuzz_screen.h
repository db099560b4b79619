// The 256-colour screen for the fuzz targets that draw what they read.
#pragma once

#include "pc/dos.h"
#include "svcs/kbd.h"
#include "svcs/target.h"
#include "vgaprn/text.h"

namespace fuzz {

inline void screen_256() {
    kbd_reset_state();
    vgaprn_reset_state();
    REGS r{};
    r.x.ax = 0x13;
    int86(0x10, &r, &r);
}

// Every character 0..255 drawn in both modes with the current font.
inline void draw_all_characters() {
    for (int mode = 0; mode < 2; ++mode) {
        vgaprn_opaque = uint8_t(mode);
        vgaprn_escapes = 0;
        for (int c = -128; c < 128; ++c) {
            vgaprn_x = uint16_t((c & 15) * 20);
            vgaprn_y = uint16_t(((c >> 4) & 15) * 12);
            vgaprn_putc(int16_t(c));
        }
    }
}

}  // namespace fuzz

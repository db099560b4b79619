// A fresh machine in the game's screen mode, with the mono frame buffer, an
// all-white colour map and the direction and ring tables: what the tests of
// the game's frame start from.
#pragma once

#include <cstring>

#include "game/fortress.h"
#include "game/world.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "vector/mono.h"
#include "vector/present.h"

inline bool game_machine_up() {
    pc::start(pc::Config{}, nullptr);
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);
    vec_buffer = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    vec_colour_map = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    if (!vec_buffer || !vec_colour_map) return false;
    std::memset(vec_buffer, 0, VEC_BYTES);
    std::memset(vec_colour_map, 15, VEC_BYTES);
    vec_band_empty();
    trig_tables_build();
    direction_table_build();
    ring_tables_build();
    return true;
}

inline void game_machine_down() {
    farfree(vec_colour_map);
    farfree(vec_buffer);
    vec_colour_map = nullptr;
    vec_buffer = nullptr;
}

// Whether pixel (x, y) of the mono frame buffer is lit.
inline bool frame_pixel(int x, int y) { return (vec_buffer[80 * y + x / 8] & (0x80 >> (x & 7))) != 0; }

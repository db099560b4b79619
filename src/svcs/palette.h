// The VGA DAC: block reads and writes through the BIOS, direct writes timed
// by the retrace, and fades.
#pragma once

#include <cstdint>

// The program's current palette: 256 entries of red, green, blue (0..63).
extern uint8_t vga_palette[768];
// The standard 256-colour palette of mode 13h, built into the program.
extern const uint8_t vga_default_palette[768];

void vga_setdac(const uint8_t* palette, int16_t count, int16_t first);
void vga_getdac(uint8_t* palette, int16_t count, int16_t first);
void vga_setpalette();
void vga_loaddac(const uint8_t* palette);
void vga_fade(const uint8_t* from, const uint8_t* to, int16_t steps, int16_t wait);

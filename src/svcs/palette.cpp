// The VGA DAC.  Block reads and writes go through the BIOS; direct writes
// go to the DAC ports inside the vertical retrace, half the palette per
// retrace.  Fades step from one palette to another at the retrace's pace.

#include "svcs/palette.h"

#include "pc/dos.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

// Sends palettes of 768 bytes to the VGA DAC by two routes. The block calls fill registers and let
// int 10h move a run of entries, while vga_loaddac writes the ports itself in step with the
// retrace. vga_fade builds on the second route, mixing two palettes in a work buffer and loading
// each mix. Loads and fades leave vga_palette unchanged, so a later vga_setpalette brings back
// whatever it still holds.
uint8_t vga_palette[768];

// The standard palette that the BIOS loads with mode 13h: the 16 EGA
// colours, a grey ramp, the colour wheels, and black at the end.
const uint8_t vga_default_palette[768] = {
    0, 0, 0, 0, 0, 42, 0, 42, 0, 0, 42, 42,
    42, 0, 0, 42, 0, 42, 42, 21, 0, 42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63,
    63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,
    0, 0, 0, 5, 5, 5, 8, 8, 8, 11, 11, 11,
    14, 14, 14, 17, 17, 17, 20, 20, 20, 24, 24, 24,
    28, 28, 28, 32, 32, 32, 36, 36, 36, 40, 40, 40,
    45, 45, 45, 50, 50, 50, 56, 56, 56, 63, 63, 63,
    0, 0, 63, 16, 0, 63, 31, 0, 63, 47, 0, 63,
    63, 0, 63, 63, 0, 47, 63, 0, 31, 63, 0, 16,
    63, 0, 0, 63, 16, 0, 63, 31, 0, 63, 47, 0,
    63, 63, 0, 47, 63, 0, 31, 63, 0, 16, 63, 0,
    0, 63, 0, 0, 63, 16, 0, 63, 31, 0, 63, 47,
    0, 63, 63, 0, 47, 63, 0, 31, 63, 0, 16, 63,
    31, 31, 63, 39, 31, 63, 47, 31, 63, 55, 31, 63,
    63, 31, 63, 63, 31, 55, 63, 31, 47, 63, 31, 39,
    63, 31, 31, 63, 39, 31, 63, 47, 31, 63, 55, 31,
    63, 63, 31, 55, 63, 31, 47, 63, 31, 39, 63, 31,
    31, 63, 31, 31, 63, 39, 31, 63, 47, 31, 63, 55,
    31, 63, 63, 31, 55, 63, 31, 47, 63, 31, 39, 63,
    45, 45, 63, 49, 45, 63, 54, 45, 63, 58, 45, 63,
    63, 45, 63, 63, 45, 58, 63, 45, 54, 63, 45, 49,
    63, 45, 45, 63, 49, 45, 63, 54, 45, 63, 58, 45,
    63, 63, 45, 58, 63, 45, 54, 63, 45, 49, 63, 45,
    45, 63, 45, 45, 63, 49, 45, 63, 54, 45, 63, 58,
    45, 63, 63, 45, 58, 63, 45, 54, 63, 45, 49, 63,
    0, 0, 28, 7, 0, 28, 14, 0, 28, 21, 0, 28,
    28, 0, 28, 28, 0, 21, 28, 0, 14, 28, 0, 7,
    28, 0, 0, 28, 7, 0, 28, 14, 0, 28, 21, 0,
    28, 28, 0, 21, 28, 0, 14, 28, 0, 7, 28, 0,
    0, 28, 0, 0, 28, 7, 0, 28, 14, 0, 28, 21,
    0, 28, 28, 0, 21, 28, 0, 14, 28, 0, 7, 28,
    14, 14, 28, 17, 14, 28, 21, 14, 28, 24, 14, 28,
    28, 14, 28, 28, 14, 24, 28, 14, 21, 28, 14, 17,
    28, 14, 14, 28, 17, 14, 28, 21, 14, 28, 24, 14,
    28, 28, 14, 24, 28, 14, 21, 28, 14, 17, 28, 14,
    14, 28, 14, 14, 28, 17, 14, 28, 21, 14, 28, 24,
    14, 28, 28, 14, 24, 28, 14, 21, 28, 14, 17, 28,
    20, 20, 28, 22, 20, 28, 24, 20, 28, 26, 20, 28,
    28, 20, 28, 28, 20, 26, 28, 20, 24, 28, 20, 22,
    28, 20, 20, 28, 22, 20, 28, 24, 20, 28, 26, 20,
    28, 28, 20, 26, 28, 20, 24, 28, 20, 22, 28, 20,
    20, 28, 20, 20, 28, 22, 20, 28, 24, 20, 28, 26,
    20, 28, 28, 20, 26, 28, 20, 24, 28, 20, 22, 28,
    0, 0, 16, 4, 0, 16, 8, 0, 16, 12, 0, 16,
    16, 0, 16, 16, 0, 12, 16, 0, 8, 16, 0, 4,
    16, 0, 0, 16, 4, 0, 16, 8, 0, 16, 12, 0,
    16, 16, 0, 12, 16, 0, 8, 16, 0, 4, 16, 0,
    0, 16, 0, 0, 16, 4, 0, 16, 8, 0, 16, 12,
    0, 16, 16, 0, 12, 16, 0, 8, 16, 0, 4, 16,
    8, 8, 16, 10, 8, 16, 12, 8, 16, 14, 8, 16,
    16, 8, 16, 16, 8, 14, 16, 8, 12, 16, 8, 10,
    16, 8, 8, 16, 10, 8, 16, 12, 8, 16, 14, 8,
    16, 16, 8, 14, 16, 8, 12, 16, 8, 10, 16, 8,
    8, 16, 8, 8, 16, 10, 8, 16, 12, 8, 16, 14,
    8, 16, 16, 8, 14, 16, 8, 12, 16, 8, 10, 16,
    11, 11, 16, 12, 11, 16, 13, 11, 16, 15, 11, 16,
    16, 11, 16, 16, 11, 15, 16, 11, 13, 16, 11, 12,
    16, 11, 11, 16, 12, 11, 16, 13, 11, 16, 15, 11,
    16, 16, 11, 15, 16, 11, 13, 16, 11, 12, 16, 11,
    11, 16, 11, 11, 16, 12, 11, 16, 13, 11, 16, 15,
    11, 16, 16, 11, 15, 16, 11, 13, 16, 11, 12, 16,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// count is in DAC entries, not bytes, so the BIOS reads 3 * count bytes from palette.
void vga_setdac(const uint8_t* palette, int16_t count, int16_t first) {
    REGS r{};
    SREGS s{};
    r.x.ax = 0x1012;
    r.x.bx = static_cast<uint16_t>(first);
    r.x.cx = static_cast<uint16_t>(count);
    // The cast is needed because buf also serves calls that fill the buffer; this one only reads
    // it.
    s.buf = const_cast<uint8_t*>(palette);
    int86x(0x10, &r, &r, &s);
}

// The reverse transfer: palette needs room for 3 * count bytes.
void vga_getdac(uint8_t* palette, int16_t count, int16_t first) {
    REGS r{};
    SREGS s{};
    r.x.ax = 0x1017;
    r.x.bx = static_cast<uint16_t>(first);
    r.x.cx = static_cast<uint16_t>(count);
    s.buf = palette;
    int86x(0x10, &r, &r, &s);
}

void vga_setpalette() { vga_setdac(vga_palette, 256, 0); }

// The start of a vertical retrace: bit 3 of the input status register goes
// from clear to set.
static void wait_retrace_start() {
    // Lets a retrace already under way run out, so that the caller gets a whole one; without this,
    // a call late in a retrace would return at once.
    while (inportb(0x3DA) & 0x08) {
    }
    while (!(inportb(0x3DA) & 0x08)) {
    }
}

void vga_loaddac(const uint8_t* palette) {
    wait_retrace_start();
    outportb(0x3C8, 0);
    // The DAC moves to the next entry after three data writes, so 384 bytes fill entries 0 to 127
    // from a single index write.
    for (int i = 0; i < 384; ++i) outportb(0x3C9, palette[i]);
    // Waits for a fresh retrace, so a full load spans two of them and the halves change one frame
    // apart.
    wait_retrace_start();
    outportb(0x3C8, 128);
    for (int i = 384; i < 768; ++i) outportb(0x3C9, palette[i]);
}

// Each step is worked out from the two end palettes, not from the step before, so rounding does
// not build up. With steps at 0 or below the loop and its division are skipped, and from is
// followed directly by to.
void vga_fade(const uint8_t* from, const uint8_t* to, int16_t steps, int16_t wait) {
    static uint8_t work[768];
    // The result is ignored; the call is made for the poll hooks, which keep sound going during
    // the fade.
    kbd_hit();
    vga_loaddac(from);
    for (int16_t i = 0; i < steps; ++i) {
        kbd_hit();
        for (int k = 0; k < 768; ++k) {
            int16_t diff = static_cast<int16_t>(to[k] - from[k]);
            // Multiplying before dividing keeps the fraction: from 10 to 63 in 4 steps, i = 1
            // gives 53 / 4 = 13, so 23. The product must fit 16 bits, which for a difference of 63
            // holds up to i = 520.
            int16_t part = static_cast<int16_t>(static_cast<int16_t>(i * diff) / steps);
            work[k] = static_cast<uint8_t>(from[k] + part);
        }
        vga_loaddac(work);
        if (wait == 1) tick_next();
    }
    // The loop stops at i = steps - 1, short of the goal (49 in that example), so the exact end
    // palette is loaded here.
    vga_loaddac(to);
}

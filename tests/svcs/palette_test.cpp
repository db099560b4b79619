// The DAC: block writes and reads through the BIOS, direct writes in the
// retrace, and fades.

#include <gtest/gtest.h>

#include <cstring>

#include "svcs/palette.h"
#include "svcs_fixture.h"

namespace {

using Palette = Machine;

void set_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

TEST_F(Palette, BuiltInPaletteIsTheOneTheModeSetLoads) {
    set_mode(0x13);
    uint8_t dac[768];
    vga_getdac(dac, 256, 0);
    EXPECT_EQ(std::memcmp(dac, vga_default_palette, 768), 0);
    EXPECT_EQ(vga_default_palette[3 * 14 + 0], 63);  // yellow
    EXPECT_EQ(vga_default_palette[3 * 14 + 2], 21);
}

TEST_F(Palette, BlockWriteAndReadOfARange) {
    set_mode(0x13);
    // Ten entries of three bytes. Written from entry 100 they cover bytes 300 to 329, and the
    // checks below compare both sides of that range with the default palette.
    uint8_t part[30];
    for (int i = 0; i < 30; ++i) part[i] = uint8_t(i * 2);
    vga_setdac(part, 10, 100);
    uint8_t back[768];
    vga_getdac(back, 256, 0);
    EXPECT_EQ(std::memcmp(back + 300, part, 30), 0);
    EXPECT_EQ(std::memcmp(back, vga_default_palette, 300), 0);
    EXPECT_EQ(std::memcmp(back + 330, vga_default_palette + 330, 768 - 330), 0);

    std::memset(vga_palette, 9, sizeof vga_palette);
    vga_setpalette();
    vga_getdac(back, 256, 0);
    for (uint8_t v : back) ASSERT_EQ(v, 9);
}

TEST_F(Palette, LoadDacWritesAllEntriesInTwoRetraces) {
    set_mode(0x13);
    uint8_t pal[768];
    // The mask keeps values within the DAC's 6 bits, and the step of 7 makes neighbouring bytes
    // differ, so a shifted or swapped entry is noticed.
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7) & 63);
    uint64_t before = pc::clock();
    vga_loaddac(pal);
    uint8_t back[768];
    vga_getdac(back, 256, 0);
    EXPECT_EQ(std::memcmp(back, pal, 768), 0);
    // Two retrace starts at 70 Hz: at least one display frame passed.
    EXPECT_GE(pc::clock() - before, pc::kPitHz / 70 - 100);
    // The clock counts kPitHz ticks a second, so kPitHz / 70 is one frame. The read-back above
    // falls within this time too, hence the slack of 2000 ticks.
    EXPECT_LE(pc::clock() - before, 2 * pc::kPitHz / 70 + 2000);
}

TEST_F(Palette, FadeEndsOnTheTargetAtTheRetracePace) {
    set_mode(0x13);
    static uint8_t black[768], white[768];
    std::memset(white, 63, sizeof white);
    for (int16_t steps : {1, 8}) {
        uint64_t before = pc::clock();
        vga_fade(black, white, steps, 0);
        // Whole frames, rounded down. One step means 2 * (1 + 2) = 6 retraces and 4 to 7 frames
        // pass; eight steps mean 20, and 18 to 21 pass. The margin covers where in a frame the
        // fade began.
        uint64_t frames = (pc::clock() - before) * 70 / pc::kPitHz;
        // from, the steps and to: two retraces each.
        EXPECT_GE(frames + 1, uint64_t(2 * (steps + 2) - 1)) << steps;
        EXPECT_LE(frames, uint64_t(2 * (steps + 2) + 1)) << steps;
        uint8_t back[768];
        vga_getdac(back, 256, 0);
        EXPECT_EQ(std::memcmp(back, white, 768), 0);
    }
}

}  // namespace

// The second monitor: the monochrome page's picture and when it counts as
// written.

#include <cstring>

#include "fixture.h"
#include "pc/vga.h"

namespace {

using MonoTest = PcTest;

constexpr uint32_t kBlack = 0x000000, kGreen = 0x00AA00, kBright = 0x55FF55;

void put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    uint8_t* page = video_memory(0xB000);
    page[(row * 80 + col) * 2] = ch;
    page[(row * 80 + col) * 2 + 1] = attr;
}

uint32_t pixel(const pc::Picture& p, int x, int y) { return p.rgb[size_t(y) * size_t(p.width) + size_t(x)]; }

TEST_F(MonoTest, AttributesShowAsTheMonitorShowsThem) {
    struct Case {
        uint8_t attr;
        uint32_t lit, unlit;  // the colours of the glyph's pixels and of the rest
        bool underline;       // line 14 of the cell lit in the foreground
        const char* what;
    };
    const Case cases[] = {
        {0x07, kGreen, kBlack, false, "normal"},
        {0x02, kGreen, kBlack, false, "any other foreground is normal"},
        {0x0F, kBright, kBlack, false, "intensity"},
        {0x01, kGreen, kBlack, true, "underline"},
        {0x09, kBright, kBlack, true, "bright underline"},
        {0x70, kBlack, kGreen, false, "reverse video"},
        {0xF0, kBlack, kBright, false, "reverse with a bright background"},
        {0x00, kBlack, kBlack, false, "foreground and background 0: blank"},
        {0x88, kBlack, kBlack, false, "blank with the high bits set"},
    };
    const uint8_t* glyph = pc::vga::glyph('H');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        put_cell(3, 10, 'H', c.attr);
        pc::Picture pic;
        pc::render_mono(pic);
        ASSERT_EQ(pic.width, 640);
        ASSERT_EQ(pic.height, 400);
        ASSERT_EQ(pic.rgb.size(), size_t(640) * 400);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool lit = (glyph[y] & (0x80 >> x)) || (c.underline && y == 14);
                ASSERT_EQ(pixel(pic, 80 + x, 48 + y), lit ? c.lit : c.unlit) << "x " << x << " y " << y;
            }
    }
}

TEST_F(MonoTest, CellsLieWhereTheyAreOnThePage) {
    put_cell(24, 79, 0xDB, 0x0F);  // a full block in the last cell
    pc::Picture pic;
    pc::render_mono(pic);
    EXPECT_EQ(pixel(pic, 639, 399 - 4), kBright);
    EXPECT_EQ(pixel(pic, 632, 384 + 4), kBright);
    EXPECT_EQ(pixel(pic, 631, 390), kBlack);  // the cell before it is blank
    // The power-on page is blanks: nothing lit anywhere else.
    size_t lit = 0;
    for (uint32_t px : pic.rgb) lit += px != kBlack;
    size_t block = 0;
    for (int y = 0; y < 16; ++y) block += pc::vga::glyph(0xDB)[y] != 0 ? 8 : 0;
    EXPECT_EQ(lit, block);
}

TEST_F(MonoTest, GenerationCountsTheChangesAHostSees) {
    EXPECT_EQ(pc::mono_generation(), 0u);
    // The colour page and a look at the mono page are no writes to it.
    video_memory(0xB800)[0] = 'A';
    pokeb(0xB800, 2, 'B');
    pc::Picture pic;
    pc::render_mono(pic);
    EXPECT_EQ(pc::mono_generation(), 0u);
    // Its window handed out, but nothing changed yet.
    uint8_t* page = video_memory(0xB000);
    EXPECT_EQ(pc::mono_generation(), 0u);
    page[0] = 'x';
    EXPECT_EQ(pc::mono_generation(), 1u);
    EXPECT_EQ(pc::mono_generation(), 1u);  // no change since the last look
    page[0] = 'y';
    page[3999] = 0x70;  // the last byte of the screen counts
    EXPECT_EQ(pc::mono_generation(), 2u);
    page[4000] = 'z';  // past the screen
    EXPECT_EQ(pc::mono_generation(), 2u);
    restart();
    EXPECT_EQ(pc::mono_generation(), 0u);
    // A byte written through the bus counts as well, but only a different one.
    pokeb(0xB000, 0, 0x20);
    EXPECT_EQ(pc::mono_generation(), 0u);
    pokeb(0xB000, 0, 'q');
    EXPECT_EQ(pc::mono_generation(), 1u);
}

}  // namespace

// The VGA model: mode sets, the planes behind the map mask, the DAC and the
// retrace bit.

#include <cstring>
#include <vector>

#include "fixture.h"
#include "pc/bus.h"

namespace {

using VgaTest = PcTest;

void set_mode(uint8_t mode) {
    REGS r = regs_ax(mode);
    int86(0x10, &r, &r);
}

uint8_t current_mode() {
    REGS r = regs_ax(0x0F00);
    int86(0x10, &r, &r);
    return r.h.al;
}

void read_dac(uint8_t first, uint16_t count, uint8_t* out) {
    REGS r = regs_ax(0x1017);
    r.x.bx = first;
    r.x.cx = count;
    SREGS s{};
    s.buf = out;
    int86x(0x10, &r, &r, &s);
}

TEST_F(VgaTest, ModeSetClearsMemoryAndLoadsTheDefaultPalette) {
    struct Case {
        uint8_t mode;
        int width, height;
    } cases[] = {{0x03, 640, 400}, {0x12, 640, 480}, {0x13, 320, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Dirty everything first: memory of all modes and the palette.
        set_mode(0x13);
        video_memory(0xA000)[123] = 77;
        set_mode(0x12);
        outportb(0x3C4, 2);
        outportb(0x3C5, 0x0F);
        pokeb(0xA000, 5, 0xFF);
        std::memset(video_memory(0xB800), 0x41, 4000);
        outportb(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outportb(0x3C9, 0x3F);

        set_mode(c.mode);
        EXPECT_EQ(current_mode(), c.mode);
        EXPECT_EQ(pc::video_mode(), c.mode);
        EXPECT_EQ(pc::bda()[0x49], c.mode);

        uint8_t dac[768];
        read_dac(0, 256, dac);
        EXPECT_EQ(dac[1 * 3 + 2], 42);   // entry 1: 0 0 42
        EXPECT_EQ(dac[6 * 3 + 1], 21);   // entry 6: brown 42 21 0
        EXPECT_EQ(dac[15 * 3 + 0], 63);  // entry 15: white
        EXPECT_EQ(dac[40 * 3 + 0], 63);  // entry 40: 63 0 0
        EXPECT_EQ(dac[255 * 3 + 0], 0);  // entries 248..255 black

        pc::Picture pic;
        pc::render(pic);
        EXPECT_EQ(pic.width, c.width);
        EXPECT_EQ(pic.height, c.height);
        ASSERT_EQ(pic.rgb.size(), size_t(c.width) * c.height);
        // Text mode: blanks of attribute 07h; graphics: colour 0.  Either way
        // the whole picture is black but for a text cursor.
        size_t lit = 0;
        for (uint32_t px : pic.rgb) lit += px != 0;
        if (c.mode == 0x03) {
            EXPECT_EQ(video_memory(0xB800)[0], 0x20);
            EXPECT_EQ(video_memory(0xB800)[1], 0x07);
            EXPECT_EQ(video_memory(0xB800)[3999], 0x07);
            EXPECT_EQ(lit, 16u);  // the cursor: lines 6 and 7 of cell 0
        } else {
            EXPECT_EQ(lit, 0u);
        }
    }
}

TEST_F(VgaTest, MapMaskWritesLandOnlyInTheSelectedPlanes) {
    set_mode(0x12);
    // Pixel column byte 0 of row 0: planes 0 and 2 get F0h, plane 1 gets 0Fh.
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x05);
    pokeb(0xA000, 0, 0xF0);
    outportb(0x3C5, 0x02);
    pokeb(0xA000, 0, 0x0F);
    outportb(0x3C5, 0x08);
    pokeb(0xA000, 80, 0x80);  // row 1, pixel 0: plane 3 only

    for (int plane = 0; plane < 4; ++plane) {
        outportb(0x3CE, 4);
        outportb(0x3CF, uint8_t(plane));
        uint8_t expect[4] = {0xF0, 0x0F, 0xF0, 0x00};
        EXPECT_EQ(peekb(0xA000, 0), expect[plane]) << plane;
        EXPECT_EQ(peekb(0xA000, 80), plane == 3 ? 0x80 : 0x00) << plane;
    }
    EXPECT_EQ(video_memory(0xA000), nullptr);  // no linear window in 12h

    // Each pixel's colour is its four plane bits, looked up in the DAC.
    outportb(0x3C8, 5);
    outportb(0x3C9, 63);
    outportb(0x3C9, 0);
    outportb(0x3C9, 0);
    pc::Picture pic;
    pc::render(pic);
    auto px = [&](int x, int y) { return pic.rgb[size_t(y) * 640 + x]; };
    EXPECT_EQ(px(0, 0), 0xFF0000u);  // colour 5 = planes 0 + 2 -> new entry 5
    EXPECT_EQ(px(4, 0), 0x00AA00u);  // colour 2 = plane 1: default green
    EXPECT_EQ(px(0, 1), 0x555555u);  // colour 8
    EXPECT_EQ(px(1, 1), 0x000000u);
}

TEST_F(VgaTest, PictureUpdatesConvertOnlyWhatWasWritten) {
    set_mode(0x12);
    pc::Picture kept, full;
    pc::Rect r;
    auto is = [&](int x, int y, int w, int h) { return r.x == x && r.y == y && r.w == w && r.h == h; };
    ASSERT_TRUE(pc::render_update(kept, r));  // the first one is whole
    EXPECT_TRUE(is(0, 0, 640, 480));
    EXPECT_FALSE(pc::render_update(kept, r));  // nothing since
    EXPECT_TRUE(is(0, 0, 0, 0));

    outportb(0x3C4, 2);
    outportb(0x3C5, 0x0C);                 // planes 2 and 3: colour 12
    pokeb(0xA000, 80 * 100 + 3, 0x81);     // row 100
    pokeb(0xA000, 80 * 140 + 79, 0xFF);    // row 140
    pokeb(0xA000, 80 * 120, 0x00);         // writes nothing new: no change
    ASSERT_TRUE(pc::render_update(kept, r));
    EXPECT_TRUE(is(3 * 8, 100, 77 * 8, 41));
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);

    // A palette change touches every pixel of its colour: a whole picture.
    outportb(0x3C8, 12);
    for (int i = 0; i < 3; ++i) outportb(0x3C9, 0x10);
    ASSERT_TRUE(pc::render_update(kept, r));
    EXPECT_TRUE(is(0, 0, 640, 480));
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);
}

TEST_F(VgaTest, PictureUpdatesIn16ColoursNameTheTilesThatWereWritten) {
    // Bands of 8 rows, runs of byte columns (8 pixels); a run that goes on
    // below with the same columns makes one taller rectangle; gaps of one or
    // two columns are taken along; more than 64 rectangles: the one around
    // them all.
    struct Write {
        int row, col;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::vector<pc::Rect> parts;
    } cases[] = {
        {"one byte", {{100, 3}}, {{24, 96, 8, 8}}},
        {"two bands apart", {{3, 0}, {477, 79}}, {{0, 0, 8, 8}, {632, 472, 8, 8}}},
        {"one column down three bands", {{8, 10}, {16, 10}, {31, 10}}, {{80, 8, 8, 24}}},
        {"gaps of one and two columns joined, of three not",
         {{0, 10}, {0, 12}, {0, 15}, {0, 19}},
         {{80, 0, 48, 8}, {152, 0, 8, 8}}},
        {"a run above a wider one", {{0, 5}, {8, 5}, {8, 6}}, {{40, 0, 8, 8}, {40, 8, 16, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_mode(0x12);
        pc::Picture kept, full;
        std::vector<pc::Rect> parts;
        ASSERT_TRUE(pc::render_update(kept, parts));  // the first one is whole
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_FALSE(pc::render_update(kept, parts));
        EXPECT_TRUE(parts.empty());
        outportb(0x3C4, 2);
        outportb(0x3C5, 0x0F);
        for (const Write& w : c.writes) pokeb(0xA000, uint16_t(80 * w.row + w.col), 0xA5);
        const pc::Picture before = kept;
        ASSERT_TRUE(pc::render_update(kept, parts));
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].x, c.parts[i].x) << i;
            EXPECT_EQ(parts[i].y, c.parts[i].y) << i;
            EXPECT_EQ(parts[i].w, c.parts[i].w) << i;
            EXPECT_EQ(parts[i].h, c.parts[i].h) << i;
        }
        pc::render(full);
        EXPECT_EQ(kept.rgb, full.rgb);
        // Outside the parts nothing differs from the picture before.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool inside = false;
                for (const pc::Rect& r : parts) inside |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                if (!inside) {
                    ASSERT_EQ(full.rgb[size_t(y) * 640 + x], before.rgb[size_t(y) * 640 + x]) << x << "," << y;
                }
            }
    }

    // Scattered over more than 64 places: the rectangle around them all.
    set_mode(0x12);
    pc::Picture kept, full;
    std::vector<pc::Rect> parts;
    pc::render_update(kept, parts);
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x03);
    for (int band = 0; band < 60; ++band) {
        pokeb(0xA000, uint16_t(80 * (band * 8) + band % 2 * 4), 0xFF);
        pokeb(0xA000, uint16_t(80 * (band * 8) + 40 + band % 2 * 4), 0xFF);
    }
    ASSERT_TRUE(pc::render_update(kept, parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].x, 0);
    EXPECT_EQ(parts[0].y, 0);
    EXPECT_EQ(parts[0].w, 45 * 8);
    EXPECT_EQ(parts[0].h, 59 * 8 + 1);
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);
}

TEST_F(VgaTest, PictureUpdatesIn16ColoursLeaveOutTilesWrittenBack) {
    // An outline erased and drawn again where it was marks its tiles, yet
    // shows nothing new: such tiles are not converted or named again.
    set_mode(0x12);
    pc::Picture kept, full;
    std::vector<pc::Rect> parts;
    ASSERT_TRUE(pc::render_update(kept, parts));
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x0F);
    pokeb(0xA000, 80 * 100 + 3, 0xA5);
    pokeb(0xA000, 80 * 300 + 40, 0x18);
    ASSERT_TRUE(pc::render_update(kept, parts));
    ASSERT_EQ(parts.size(), 2u);

    pokeb(0xA000, 80 * 100 + 3, 0x00);  // erased and drawn again
    pokeb(0xA000, 80 * 100 + 3, 0xA5);
    pokeb(0xA000, 80 * 300 + 40, 0x00);  // erased and drawn one pixel on
    pokeb(0xA000, 80 * 300 + 40, 0x0C);
    ASSERT_TRUE(pc::render_update(kept, parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].x, 40 * 8);
    EXPECT_EQ(parts[0].y, 296);
    EXPECT_EQ(parts[0].w, 8);
    EXPECT_EQ(parts[0].h, 8);
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);

    // Only writes undone: nothing to show, through either kind of update.
    pokeb(0xA000, 80 * 100 + 3, 0xFF);
    pokeb(0xA000, 80 * 100 + 3, 0xA5);
    EXPECT_FALSE(pc::render_update(kept, parts));
    EXPECT_TRUE(parts.empty());
    pokeb(0xA000, 80 * 300 + 40, 0xFF);
    pokeb(0xA000, 80 * 300 + 40, 0x0C);
    pc::Rect r;
    EXPECT_FALSE(pc::render_update(kept, r));
    EXPECT_EQ(r.w, 0);

    // Many frames of outlines drawn, erased and drawn again, the picture
    // kept up to date through both kinds of update, always equal to a
    // whole conversion.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 40; ++i) {
            outportb(0x3C5, uint8_t(1 + next() % 15));
            const uint16_t off = uint16_t(next() % (80 * 480));
            const uint8_t old = peekb(0xA000, off);
            pokeb(0xA000, off, uint8_t(next()));
            if (i % 2) pokeb(0xA000, off, old);
        }
        outportb(0x3C5, 0x0F);
        if (frame % 3 == 0) {
            pc::render_update(kept, r);
        } else {
            pc::render_update(kept, parts);
        }
        pc::render(full);
        ASSERT_EQ(kept.rgb, full.rgb) << "frame " << frame;
    }
}

TEST_F(VgaTest, PictureUpdatesIn256ColoursConvertWhatDiffers) {
    set_mode(0x13);
    pc::Picture kept, full;
    pc::Rect r;
    auto is = [&](int x, int y, int w, int h) { return r.x == x && r.y == y && r.w == w && r.h == h; };
    ASSERT_TRUE(pc::render_update(kept, r));  // the first one is whole
    EXPECT_TRUE(is(0, 0, 320, 200));
    EXPECT_FALSE(pc::render_update(kept, r));  // nothing since
    EXPECT_TRUE(is(0, 0, 0, 0));

    pokeb(0xA000, 320 * 20 + 7, 4);
    pokeb(0xA000, 320 * 35 + 300, 9);
    pokeb(0xA000, 320 * 30 + 100, 0);  // what is there already
    ASSERT_TRUE(pc::render_update(kept, r));
    EXPECT_TRUE(is(7, 20, 300 - 7 + 1, 35 - 20 + 1));
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);

    // Writes through a mapped window are found as well.
    uint8_t* screen = video_memory(0xA000);
    ASSERT_NE(screen, nullptr);
    screen[320 * 199 + 319] = 14;
    ASSERT_TRUE(pc::render_update(kept, r));
    EXPECT_TRUE(is(319, 199, 1, 1));
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);

    // A palette change, or another picture: the whole of it.
    outportb(0x3C8, 4);
    for (int i = 0; i < 3; ++i) outportb(0x3C9, 0x20);
    ASSERT_TRUE(pc::render_update(kept, r));
    EXPECT_TRUE(is(0, 0, 320, 200));
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);
    pc::Picture other = kept;
    screen[0] = 1;
    ASSERT_TRUE(pc::render_update(other, r));
    EXPECT_TRUE(is(0, 0, 320, 200));
    pc::render(full);
    EXPECT_EQ(other.rgb, full.rgb);
}

TEST_F(VgaTest, DacIndexAdvancesAfterEveryThirdByte) {
    set_mode(0x13);
    outportb(0x3C8, 250);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    for (uint8_t b : bytes) outportb(0x3C9, b);
    EXPECT_EQ(inportb(0x3C8), 252);  // two whole entries written

    outportb(0x3C7, 250);
    uint8_t back[6];
    for (uint8_t& b : back) b = inportb(0x3C9);
    EXPECT_EQ(std::memcmp(back, bytes, 6), 0);

    // The seventh byte went to the red of entry 252; green and blue remain.
    uint8_t dac[3];
    read_dac(252, 1, dac);
    EXPECT_EQ(dac[0], 7);
    EXPECT_EQ(dac[1], 0);

    // Block write and read through the BIOS round-trip; values keep 6 bits.
    uint8_t block[6] = {0xFF, 10, 20, 30, 40, 50};
    REGS r = regs_ax(0x1012);
    r.x.bx = 16;
    r.x.cx = 2;
    SREGS s{};
    s.buf = block;
    int86x(0x10, &r, &r, &s);
    uint8_t got[6];
    read_dac(16, 2, got);
    EXPECT_EQ(got[0], 0x3F);
    EXPECT_EQ(std::memcmp(got + 1, block + 1, 5), 0);

    // 13h pixels show through the DAC.
    video_memory(0xA000)[321] = 16;
    pc::Picture pic;
    pc::render(pic);
    EXPECT_EQ(pic.rgb[321], 0xFF2851u);  // 63, 10, 20 in 8 bits
}

TEST_F(VgaTest, TextPictureDrawsGlyphsInTheirColours) {
    set_mode(0x03);
    REGS r = regs_ax(0x0100);  // hide the cursor
    r.x.cx = 0x2000;
    int86(0x10, &r, &r);
    uint8_t* text = video_memory(0xB800);
    text[(2 * 80 + 5) * 2] = 'H';
    text[(2 * 80 + 5) * 2 + 1] = 0x9E;  // yellow on light blue (bit 7: bright background)
    text[(2 * 80 + 6) * 2] = 0xDB;      // full block
    text[(2 * 80 + 6) * 2 + 1] = 0x04;
    pc::Picture pic;
    pc::render(pic);
    ASSERT_EQ(pic.width, 640);
    const uint32_t yellow = 0xFFFF55, light_blue = 0x5555FF, red = 0xAA0000;
    size_t fg = 0, bg = 0, other = 0;
    for (int y = 32; y < 48; ++y)
        for (int x = 40; x < 48; ++x) {
            uint32_t px = pic.rgb[size_t(y) * 640 + x];
            fg += px == yellow;
            bg += px == light_blue;
            other += px != yellow && px != light_blue;
        }
    EXPECT_EQ(other, 0u);
    EXPECT_GT(fg, 20u);  // an 'H' has two posts and a bar
    EXPECT_GT(bg, 60u);
    // The H's two posts: the same columns lit in its top and bottom rows.
    auto row_bits = [&](int y) {
        int bits = 0;
        for (int x = 0; x < 8; ++x) bits = bits << 1 | (pic.rgb[size_t(y) * 640 + 40 + x] == yellow);
        return bits;
    };
    EXPECT_EQ(row_bits(34), row_bits(43));
    EXPECT_NE(row_bits(34), row_bits(38));  // the bar in between
    for (int y = 32; y < 48; ++y)
        for (int x = 48; x < 56; ++x) EXPECT_EQ(pic.rgb[size_t(y) * 640 + x], red);
    // Everything else is blank on black.
    EXPECT_EQ(pic.rgb[0], 0u);
}

TEST_F(VgaTest, RetraceBitTogglesAtSeventyHertz) {
    // Count rising edges of bit 3 over 0.3 s of machine time: 21 frames.
    int rises = 0;
    bool was = inportb(0x3DA) & 0x08;
    uint64_t start = pc::clock();
    while (pc::clock() - start < pc::kPitHz * 3 / 10) {
        bool now = inportb(0x3DA) & 0x08;
        if (now && !was) ++rises;
        was = now;
    }
    EXPECT_GE(rises, 20);
    EXPECT_LE(rises, 22);
}

}  // namespace

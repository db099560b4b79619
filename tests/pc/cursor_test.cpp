// The text cursor: its shape scaled to the 16-line cell as the video BIOS
// does, its position kept as the program set it, and where the picture
// shows it.

#include <cstring>
#include <vector>

#include "fixture.h"
#include "pc/bus.h"
#include "pc/vga.h"

namespace {

using CursorTest = PcTest;

constexpr uint32_t kGrey = 0xAAAAAA;  // attribute 07h's foreground

void int10(REGS& r) { int86(0x10, &r, &r); }

void set_shape(uint16_t cx) {
    REGS r = regs_ax(0x0100);
    r.x.cx = cx;
    int10(r);
}

void set_position(uint8_t row, uint8_t col) {
    REGS r = regs_ax(0x0200);
    r.h.dh = row;
    r.h.dl = col;
    int10(r);
}

uint8_t crtc(uint8_t index) {
    outportb(0x3D4, index);
    return inportb(0x3D5);
}

pc::Picture shot() {
    pc::Picture pic;
    pc::render(pic);
    return pic;
}

// The scan lines of a blank 07h cell that are lit all across (a bit each,
// line 0 in bit 0); anything lit partly sets bit 16.
uint32_t lit_lines(const pc::Picture& pic, int row, int col) {
    uint32_t lines = 0;
    for (int y = 0; y < 16; ++y) {
        int lit = 0;
        for (int x = 0; x < 8; ++x) lit += pic.rgb[size_t(row * 16 + y) * 640 + col * 8 + x] == kGrey;
        if (lit == 8) lines |= 1u << y;
        else if (lit != 0) lines |= 1u << 16;
    }
    return lines;
}

uint32_t lines(int first, int last) {
    uint32_t m = 0;
    for (int y = first; y <= last; ++y) m |= 1u << y;
    return m;
}

// The cell's pixels, row by row.
std::vector<uint32_t> cell(const pc::Picture& pic, int row, int col) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) px.push_back(pic.rgb[size_t(row * 16 + y) * 640 + col * 8 + x]);
    return px;
}

TEST_F(CursorTest, APromptsCursorSitsOnTheLastLinesButOneOfItsCell) {
    set_position(5, 10);  // the mode set gave the shape 06h/07h
    const pc::Picture pic = shot();
    EXPECT_EQ(lit_lines(pic, 5, 10), lines(13, 14));
    EXPECT_EQ(lit_lines(pic, 5, 11), 0u);
    EXPECT_EQ(crtc(0x0A), 0x0D);
    EXPECT_EQ(crtc(0x0B), 0x0E);
    // The data area and service 03h keep the shape as the program set it.
    EXPECT_EQ(pc::bda()[0x61], 0x06);
    EXPECT_EQ(pc::bda()[0x60], 0x07);
    REGS r = regs_ax(0x0300);
    int10(r);
    EXPECT_EQ(r.x.cx, 0x0607);
}

TEST_F(CursorTest, ShapesAreScaledToTheSixteenLineCell) {
    struct Case {
        uint16_t cx;
        uint32_t lit;  // lines shown, 0 for none
    };
    const Case cases[] = {
        // Shapes of an 8-line cell: short ones near the bottom keep their
        // height and end on line 14, taller ones reach line 15, ones in the
        // top half stay where they are.
        {0x0607, lines(13, 14)},
        {0x0707, lines(14, 14)},
        {0x0507, lines(12, 14)},
        {0x0606, lines(14, 14)},
        {0x0007, lines(0, 15)},
        {0x0207, lines(2, 15)},
        {0x0407, lines(8, 15)},
        {0x0003, lines(0, 3)},
        {0x0102, lines(1, 2)},
        {0x0000, lines(0, 0)},
        // Shapes of the 16-line cell already.
        {0x0D0E, lines(13, 14)},
        {0x0E0F, lines(14, 15)},
        {0x000F, lines(0, 15)},
        {0x060F, lines(6, 15)},
        {0x0F0F, lines(15, 15)},
        // Hidden: bit 5 of the first line, or a first line past the last.
        {0x2007, 0},
        {0x2607, 0},
        {0x200E, 0},
        {0x0706, 0},
        {0x0E0D, 0},
    };
    set_position(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "shape " << c.cx);
        set_shape(c.cx);
        EXPECT_EQ(lit_lines(shot(), 3, 3), c.lit);
        EXPECT_EQ(pc::bda()[0x61], c.cx >> 8);
        EXPECT_EQ(pc::bda()[0x60], c.cx & 0xFF);
    }
    // A mode set brings back the prompt's shape.
    REGS r = regs_ax(0x0003);
    int10(r);
    set_position(3, 3);
    EXPECT_EQ(lit_lines(shot(), 3, 3), lines(13, 14));
}

TEST_F(CursorTest, ThePositionIsKeptAsSetAndShownOnlyOnTheScreen) {
    struct Case {
        uint8_t row, col;
        int shown_row, shown_col;  // -1: nowhere
    };
    const Case cases[] = {
        {0, 0, 0, 0},   {24, 79, 24, 79}, {3, 80, 4, 0},   // the CRTC counts on into the next row
        {24, 80, -1, -1}, {25, 0, -1, -1}, {26, 0, -1, -1}, {255, 255, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << int(c.row) << " column " << int(c.col));
        set_position(c.row, c.col);
        EXPECT_EQ(pc::bda()[0x51], c.row);
        EXPECT_EQ(pc::bda()[0x50], c.col);
        REGS r = regs_ax(0x0300);
        int10(r);
        EXPECT_EQ(r.h.dh, c.row);
        EXPECT_EQ(r.h.dl, c.col);
        const unsigned location = unsigned(crtc(0x0E)) << 8 | crtc(0x0F);
        EXPECT_EQ(location, (unsigned(c.row) * 80 + c.col) & 0xFFFF);
        const pc::Picture pic = shot();
        int lit_cells = 0;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col)
                if (lit_lines(pic, row, col) != 0) {
                    ++lit_cells;
                    EXPECT_EQ(row, c.shown_row);
                    EXPECT_EQ(col, c.shown_col);
                    EXPECT_EQ(lit_lines(pic, row, col), lines(13, 14));
                }
        EXPECT_EQ(lit_cells, c.shown_row < 0 ? 0 : 1);
    }
}

TEST_F(CursorTest, ACursorParkedBelowTheScreenLeavesTheStatusLineWhole) {
    // A viewer's status line, white on green, in the last row; the cursor
    // is parked two rows further down.
    const char status[] = "Cursor Up/Down, ESC to Exit";
    uint8_t* text = video_memory(0xB800);
    for (size_t i = 0; i < std::strlen(status); ++i) {
        text[(24 * 80 + i) * 2] = uint8_t(status[i]);
        text[(24 * 80 + i) * 2 + 1] = 0x2F;
    }
    set_position(26, 0);
    const pc::Picture parked = shot();
    set_shape(0x2000);
    const pc::Picture hidden = shot();
    EXPECT_EQ(parked.rgb, hidden.rgb);
    // The 'C' is drawn from its glyph alone: white on green.
    const uint8_t* glyph = pc::vga::glyph('C');
    const std::vector<uint32_t> px = cell(parked, 24, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[size_t(y * 8 + x)], (glyph[y] & (0x80 >> x)) ? 0xFFFFFFu : 0x00AA00u)
                << "line " << y << " pixel " << x;
    // Moved onto the row, the cursor does show there.
    set_shape(0x0607);
    set_position(24, 0);
    EXPECT_NE(cell(shot(), 24, 0), px);
}

}  // namespace

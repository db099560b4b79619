// The DOS console: teletype onto the text screen with the current attribute,
// scrolling, and the copy of everything to the host's standard output.

#include <string>

#include "fixture.h"
#include "pc/bus.h"

namespace {

std::string g_sunk;
void sink(const char* data, size_t len) { g_sunk.append(data, len); }

class ConsoleTest : public PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        g_sunk.clear();
        pc::set_stdout_sink(sink);
    }
    void TearDown() override { pc::set_stdout_sink(nullptr); }
    std::string row_text(int row, int cols = 80) {
        const uint8_t* t = video_memory(0xB800);
        std::string s;
        for (int c = 0; c < cols; ++c) s += char(t[(row * 80 + c) * 2]);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    uint8_t attr_at(int row, int col) { return video_memory(0xB800)[(row * 80 + col) * 2 + 1]; }
    void cursor(int& row, int& col) {
        REGS r = regs_ax(0x0300);
        int86(0x10, &r, &r);
        row = r.h.dh;
        col = r.h.dl;
    }
};

TEST_F(ConsoleTest, TeletypeWithAttributeCursorAndControlCharacters) {
    textattr(0x1E);
    clrscr();
    EXPECT_EQ(attr_at(24, 79), 0x1E);
    dos_printf("Abort %d\n", 105);
    dos_puts("x\ty\rZ");
    dos_putchar('\b');
    dos_putchar('!');
    dos_putchar('\a');
    EXPECT_EQ(row_text(0), "Abort 105");
    EXPECT_EQ(row_text(1), "!       y");
    EXPECT_EQ(attr_at(0, 0), 0x1E);
    int row, col;
    cursor(row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(pc::bda()[0x50], 1);
    EXPECT_EQ(pc::bda()[0x51], 1);
    EXPECT_EQ(g_sunk, "Abort 105\nx\ty\rZ\b!\a");

    // A long line wraps at column 80.
    dos_printf("\n%s", std::string(85, '-').c_str());
    EXPECT_EQ(row_text(2), std::string(80, '-'));
    EXPECT_EQ(row_text(3), "-----");
}

TEST_F(ConsoleTest, ScrollsAtTheBottomWithTheCurrentAttribute) {
    for (int i = 0; i < 30; ++i) dos_printf("line %d\n", i);
    // 30 lines and the cursor on a fresh line: lines 6..29 remain.
    EXPECT_EQ(row_text(0), "line 6");
    EXPECT_EQ(row_text(23), "line 29");
    EXPECT_EQ(row_text(24), "");
    textattr(0x4F);
    dos_printf("last\n");
    EXPECT_EQ(row_text(22), "line 29");
    EXPECT_EQ(row_text(23), "last");
    EXPECT_EQ(attr_at(24, 0), 0x4F);  // the blank line scrolled in
    EXPECT_EQ(attr_at(23, 0), 0x4F);

    // In a graphics mode nothing lands in text memory; the copy goes on.
    REGS r = regs_ax(0x0013);
    int86(0x10, &r, &r);
    g_sunk.clear();
    dos_printf("hidden");
    EXPECT_EQ(g_sunk, "hidden");
    EXPECT_EQ(row_text(0), "line 7");
}

}  // namespace

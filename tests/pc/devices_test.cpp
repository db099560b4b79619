// The game port and the DOS vector, break, directory and program-start
// services.

#include <unistd.h>

#include "fixture.h"
#include "pc/bus.h"

namespace {

using DevicesTest = PcTest;

// Polls of the game port after a write until both axis bits clear, as the
// program's reading loop does.
void time_axes(int& x_polls, int& y_polls) {
    x_polls = y_polls = -1;
    outportb(0x201, 0xFF);
    for (int i = 0; i < 5000 && (x_polls < 0 || y_polls < 0); ++i) {
        uint8_t v = inportb(0x201);
        if (x_polls < 0 && !(v & 1)) x_polls = i;
        if (y_polls < 0 && !(v & 2)) y_polls = i;
    }
}

TEST_F(DevicesTest, GamePortTimesTheStickAndReadsButtonsActiveLow) {
    struct Case {
        double x, y;
        int x_us, y_us;  // 24.2 us + 11 us per percent
    } cases[] = {{-1, 1, 24, 1124}, {0, 0, 574, 574}, {0.5, -0.5, 849, 299}};
    for (const Case& c : cases) {
        pc::joy_input(c.x, c.y, 0);
        int xp, yp;
        time_axes(xp, yp);
        // One poll is one port access, 0.84 us.
        EXPECT_NEAR(xp * 1e6 / double(pc::kPitHz), c.x_us, 3) << c.x;
        EXPECT_NEAR(yp * 1e6 / double(pc::kPitHz), c.y_us, 3) << c.y;
    }
    // Stick B is not attached: its axes never finish.
    outportb(0x201, 0xFF);
    for (int i = 0; i < 3000; ++i) inportb(0x201);
    EXPECT_EQ(inportb(0x201) & 0x0C, 0x0C);
    pc::joy_input(0, 0, 0);
    EXPECT_EQ(inportb(0x201) & 0xF0, 0xF0);
    pc::joy_input(0, 0, 2);  // button 2 down
    EXPECT_EQ(inportb(0x201) & 0xF0, 0xD0);
}

void program_handler() {}

TEST_F(DevicesTest, DosVectorsAndBreakState) {
    SREGS s{};
    REGS r = regs_ax(0x3509);
    int86x(0x21, &r, &r, &s);
    isr bios = s.vec;
    ASSERT_NE(bios, nullptr);
    EXPECT_EQ(bios, getvect(9));

    s.vec = program_handler;
    r = regs_ax(0x2509);
    int86x(0x21, &r, &r, &s);
    EXPECT_EQ(getvect(9), program_handler);
    s.vec = nullptr;
    r = regs_ax(0x3509);
    int86x(0x21, &r, &r, &s);
    EXPECT_EQ(s.vec, program_handler);
    setvect(9, bios);

    r = regs_ax(0x3301);
    r.h.dl = 1;
    int86(0x21, &r, &r);
    r = regs_ax(0x3300);
    int86(0x21, &r, &r);
    EXPECT_EQ(r.h.dl, 1);
    r = regs_ax(0x3301);
    r.h.dl = 0;
    int86(0x21, &r, &r);
    r = regs_ax(0x3300);
    int86(0x21, &r, &r);
    EXPECT_EQ(r.h.dl, 0);

    // The BIOS data area as the power-on test leaves it.
    const uint8_t* b = pc::bda();
    EXPECT_EQ(b[0x00] | (b[0x01] << 8), 0x3F8);  // COM1 attached by default
    EXPECT_EQ(b[0x02] | (b[0x03] << 8), 0);
    EXPECT_EQ(b[0x08] | (b[0x09] << 8), 0x378);
    EXPECT_EQ(b[0x63] | (b[0x64] << 8), 0x3D4);
    EXPECT_EQ(peekb(0x40, 0x49), 3);
    EXPECT_EQ(peekb(0x40, 0x4A), 80);
}

TEST_F(DevicesTest, DosChangesDirectoryAndStartsProgramsOnTheHost) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    char dir[] = "/tmp/kestrion-chdir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct {
        uint16_t ax;
        const char* name;
        bool fails;
        uint16_t error;
    } cases[] = {
        {0x3B00, dir, false, 0},
        {0x3B00, "/no/such/kestrion/dir", true, 3},
        {0x4B00, "no-such-program-kestrion", true, 2},
        {0x4B03, "true", true, 1},  // only load-and-execute is served
    };
    for (const auto& c : cases) {
        REGS r = regs_ax(c.ax);
        SREGS s{};
        s.buf = const_cast<char*>(c.name);
        int86x(0x21, &r, &r, &s);
        EXPECT_EQ(r.x.cflag != 0, c.fails) << c.name;
        if (c.fails) {
            EXPECT_EQ(r.x.ax, c.error) << c.name;
        }
    }
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, dir);
    ASSERT_EQ(chdir(here), 0);
    rmdir(dir);
}

}  // namespace

// The mouse driver of int 33h: motion in mickeys from the host, the position
// on the driver's virtual screen, limits, ratio, button counts, and the
// machine without a mouse.

#include "fixture.h"

namespace {

using MouseDriverTest = PcTest;

REGS mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r = regs_ax(ax);
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    int86(0x33, &r, &r);
    return r;
}

void set_mode(uint16_t mode) {
    REGS r = regs_ax(mode);
    int86(0x10, &r, &r);
}

struct Pos {
    int x, y;
    bool operator==(const Pos&) const = default;
};
Pos position() {
    REGS r = mouse(0x0003);
    return {int16_t(r.x.cx), int16_t(r.x.dx)};
}

TEST_F(MouseDriverTest, ResetCentresAndMickeysMoveByTheDefaultRatio) {
    set_mode(0x13);
    REGS r = mouse(0x0000);
    EXPECT_EQ(r.x.ax, 0xFFFF);
    EXPECT_EQ(r.x.bx, 2);
    // In mode 13h x runs 0..639 across the 320 pixels, y 0..199.
    EXPECT_EQ(position(), (Pos{320, 100}));
    // 8 mickeys per 8 pixels across, 16 per 8 down.
    pc::mouse_move(10, 20);
    EXPECT_EQ(position(), (Pos{330, 110}));
    // An odd vertical mickey is kept for the next motion.
    pc::mouse_move(-3, 1);
    EXPECT_EQ(position(), (Pos{327, 110}));
    pc::mouse_move(0, 1);
    EXPECT_EQ(position(), (Pos{327, 111}));
    // The counters hold the mickeys themselves and clear when read.
    r = mouse(0x000B);
    EXPECT_EQ(int16_t(r.x.cx), 7);
    EXPECT_EQ(int16_t(r.x.dx), 22);
    r = mouse(0x000B);
    EXPECT_EQ(r.x.cx, 0);
    EXPECT_EQ(r.x.dx, 0);
    // They count past the screen's edge, where the position stops.
    pc::mouse_move(-2000, 0);
    pc::mouse_move(-2000, 0);
    EXPECT_EQ(position(), (Pos{0, 111}));
    EXPECT_EQ(int16_t(mouse(0x000B).x.cx), -4000);
    // ... and wrap as 16-bit counts do.
    pc::mouse_move(30000, 0);
    pc::mouse_move(30000, 0);
    EXPECT_EQ(int16_t(mouse(0x000B).x.cx), -5536);

    // In 640 x 480 the reset takes the taller screen.
    set_mode(0x12);
    mouse(0x0000);
    EXPECT_EQ(position(), (Pos{320, 240}));
    pc::mouse_move(0, 2000);
    EXPECT_EQ(position(), (Pos{320, 479}));
}

TEST_F(MouseDriverTest, RatioLimitsAndSetPosition) {
    set_mode(0x13);
    mouse(0x0000);
    int across = 0, down = 0;
    pc::mouse_screen_mickeys(across, down);
    EXPECT_EQ(across, 640);
    EXPECT_EQ(down, 400);

    mouse(0x000F, 0, 16, 8);  // twice the mickeys across, half down
    pc::mouse_screen_mickeys(across, down);
    EXPECT_EQ(across, 1280);
    EXPECT_EQ(down, 200);
    mouse(0x0004, 0, 100, 50);
    pc::mouse_move(3, 3);
    EXPECT_EQ(position(), (Pos{101, 53}));
    pc::mouse_move(1, 0);
    EXPECT_EQ(position(), (Pos{102, 53}));
    mouse(0x000F, 0, 0, 0);  // no ratio of 0: nothing changes
    pc::mouse_screen_mickeys(across, down);
    EXPECT_EQ(across, 1280);

    // Limits clamp the position at once, a later set and later motion; the
    // bounds may come in either order.
    mouse(0x0007, 0, 300, 100);
    mouse(0x0008, 0, 10, 20);
    EXPECT_EQ(position(), (Pos{102, 20}));
    mouse(0x0004, 0, 500, 0);
    EXPECT_EQ(position(), (Pos{300, 10}));
    pc::mouse_move(-1000, 1000);
    EXPECT_EQ(position(), (Pos{100, 20}));
    // A reset puts the ratio and the limits back.
    mouse(0x0000);
    pc::mouse_screen_mickeys(across, down);
    EXPECT_EQ(across, 640);
    mouse(0x0004, 0, 639, 199);
    EXPECT_EQ(position(), (Pos{639, 199}));
}

TEST_F(MouseDriverTest, ButtonsAndTheirPressAndReleaseCounts) {
    set_mode(0x13);
    mouse(0x0000);
    pc::mouse_press(1);
    pc::mouse_move(40, 0);
    pc::mouse_press(3);
    pc::mouse_press(2);
    pc::mouse_press(0);
    pc::mouse_press(1);
    EXPECT_EQ(mouse(0x0003).x.bx, 1);
    struct Case {
        uint16_t ax, button, count;
        int x;
    } cases[] = {
        {5, 0, 2, 360},  // left pressed twice, the last time at x 360
        {5, 0, 0, 360},  // the count clears when read
        {6, 0, 1, 360},
        {5, 1, 1, 360},
        {6, 1, 1, 360},
        {5, 2, 0, 0},    // the middle button was never pressed
        {5, 7, 0, 0},    // no such button
    };
    for (const Case& c : cases) {
        REGS r = mouse(c.ax, c.button);
        EXPECT_EQ(r.x.ax, 1) << c.ax << " " << c.button;  // the buttons held now
        EXPECT_EQ(r.x.bx, c.count) << c.ax << " " << c.button;
        EXPECT_EQ(r.x.cx, c.x) << c.ax << " " << c.button;
    }
}

TEST_F(MouseDriverTest, WithoutAMouseTheVectorIsAnIretStub) {
    struct Case {
        bool mouse;
        bool iret;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        config.mouse = c.mouse;
        restart();
        REGS r = regs_ax(0x3533);
        SREGS s{};
        int86x(0x21, &r, &r, &s);
        ASSERT_NE(s.vec, nullptr) << c.mouse;
        EXPECT_EQ(peekb(s.es, r.x.bx) == 0xCF, c.iret) << c.mouse;
        r = mouse(0x0000);
        EXPECT_EQ(r.x.ax, c.mouse ? 0xFFFF : 0) << c.mouse;
        pc::mouse_move(5, 5);
        pc::mouse_press(1);
        EXPECT_EQ(mouse(0x000B).x.cx, c.mouse ? 5 : 0) << c.mouse;
    }
}

TEST_F(MouseDriverTest, SteeringWhileTheMotionCountersAreReadIn640x480) {
    set_mode(0x12);
    mouse(0x0000);
    EXPECT_FALSE(pc::mouse_steering());
    mouse(0x000B);
    EXPECT_TRUE(pc::mouse_steering());
    spin_loop(uint32_t(pc::ms_to_clocks(300) * 32));  // 300 ms without a read
    EXPECT_FALSE(pc::mouse_steering());
    mouse(0x000B);
    set_mode(0x13);  // a menu
    EXPECT_FALSE(pc::mouse_steering());
}

}  // namespace

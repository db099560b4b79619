// The game port with and without a stick: what a reading loop sees.

#include "fixture.h"

namespace {

using GamePortTest = PcTest;

// The port bytes seen by polling after a fire, until the byte stops changing
// for `quiet` polls (or `limit` polls pass).  Each change is one entry.
std::vector<uint8_t> falls_after_fire(int limit) {
    std::vector<uint8_t> seen;
    outportb(0x201, 0xFF);
    for (int i = 0; i < limit; ++i) {
        const uint8_t v = inportb(0x201);
        if (seen.empty() || seen.back() != v) seen.push_back(v);
    }
    return seen;
}

TEST_F(GamePortTest, NoStickReadsAllOnesBeforeAndAfterAFire) {
    EXPECT_EQ(inportb(0x201), 0xFF);
    EXPECT_EQ(falls_after_fire(3000), std::vector<uint8_t>{0xFF});
    // Unplugged after use: back to nothing connected, buttons released.
    pc::joy_input(0, 0, 1);
    EXPECT_EQ(inportb(0x201) & 0xF0, 0xE0);
    pc::joy_detach();
    EXPECT_EQ(falls_after_fire(3000), std::vector<uint8_t>{0xFF});
}

TEST_F(GamePortTest, AxisBitsFallInTheOrderOfThePositions) {
    struct Case {
        double x, y;
        std::vector<uint8_t> falls;
    } cases[] = {
        {-0.5, 0.5, {0xFF, 0xFE, 0xFC}},  // x first
        {0.5, -0.5, {0xFF, 0xFD, 0xFC}},  // y first
        {1, 1, {0xFF, 0xFC}},             // both at once
    };
    for (const Case& c : cases) {
        pc::joy_input(c.x, c.y, 0);
        EXPECT_EQ(falls_after_fire(3000), c.falls) << c.x << "," << c.y;
    }
    // All four buttons, active low, whatever the one-shots do.
    pc::joy_input(1, 1, 0x0F);
    EXPECT_EQ(inportb(0x201) & 0xF0, 0x00);
    pc::joy_input(1, 1, 0x05);
    EXPECT_EQ(inportb(0x201) & 0xF0, 0xA0);
}

}  // namespace

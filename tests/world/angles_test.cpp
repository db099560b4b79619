// The angle tables: cosine and sine in 40 steps, the direction table and
// the direction from one point to another.

#include <gtest/gtest.h>

#include <cmath>

#include "world/angles.h"

namespace {

TEST(Trig, TablesHoldTruncatedValuesTimes32) {
    trig_tables_build();
    const int16_t first_quarter[11] = {32, 31, 30, 28, 25, 22, 18, 14, 9, 5, 0};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(cos40[i], first_quarter[i]) << "cos40[" << i << "]";
        EXPECT_EQ(sin40[10 - i], first_quarter[i]) << "sin40[" << 10 - i << "]";
    }
    struct {
        int i;
        int16_t cos, sin;
    } cases[] = {{10, 0, 32}, {20, -32, 0}, {30, 0, -32}, {15, -22, 22}, {25, -22, -22}, {35, 22, -22}, {39, 31, -5}};
    for (auto c : cases) {
        EXPECT_EQ(cos40[c.i], c.cos) << "cos40[" << c.i << "]";
        EXPECT_EQ(sin40[c.i], c.sin) << "sin40[" << c.i << "]";
    }
}

TEST(Direction, TableIsAtan2RoundedToEightyDirections) {
    direction_table_build();
    auto entry = [](int dx, int dy) { return direction_table[(dx + 12) * 25 + (dy + 12)]; };
    EXPECT_EQ(entry(0, 0), 0);
    EXPECT_EQ(entry(1, 0), 0);
    EXPECT_EQ(entry(0, 1), 20);   // down is a quarter turn clockwise
    EXPECT_EQ(entry(-1, 0), 40);
    EXPECT_EQ(entry(0, -1), 60);
    EXPECT_EQ(entry(1, 1), 10);
    EXPECT_EQ(entry(12, -1), 79);  // just above +x rounds to 79
    EXPECT_EQ(entry(-12, -12), 50);
    // Every entry is the nearest of 80 directions.
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy) {
            if (dx == 0 && dy == 0) continue;
            double exact = std::atan2(dy, dx) * 40.0 / M_PI;
            if (exact < 0) exact += 80.0;
            double diff = std::fabs(entry(dx, dy) - exact);
            if (diff > 40.0) diff = 80.0 - diff;
            EXPECT_LE(diff, 0.5) << dx << "," << dy;
        }
}

TEST(Direction, DirectionToScalesBothComponents) {
    direction_table_build();
    struct {
        int16_t x0, y0, x1, y1, expect;
    } cases[] = {
        {320, 240, 320, 240, 0},        // the point itself
        {320, 240, 1320, 241, 0},       // far right, one pixel down
        {320, 240, 320, 0, 60},         // straight up
        {320, 240, 320, 470, 20},       // straight down
        {320, 240, 0, 240, 40},         // left
        {320, 240, 420, 340, 10},       // diagonal, scaled down
        {10240, 7680, 384, 384, 49},    // world units: toward the top left
        {0, 0, -1, -30000, 58},         // -1 survives the halving (-1, -8)
        {-30000, 0, 30000, 0, 40},      // 60000 wraps to -5536 in 16 bits
    };
    for (auto c : cases) {
        int16_t out = -1;
        direction_to(c.x0, c.y0, c.x1, c.y1, &out);
        EXPECT_EQ(out, c.expect) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    direction_to(0, 0, 5, 5, nullptr);  // no output: nothing happens
}

}  // namespace

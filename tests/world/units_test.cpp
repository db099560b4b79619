// The wrap-around playfield.

#include <gtest/gtest.h>

#include "world/units.h"

namespace {

// One step below 384 must come out at the far end, 20095 in x or 14975 in y, and one step past
// that end at 384.
TEST(Wrap, FoldsIntoThePlayfieldAndSetsTheFlag) {
    struct {
        int16_t in, out;
        bool wrapped;
    } xs[] = {{383, 20095, true}, {384, 384, false}, {20095, 20095, false}, {20096, 384, true}},
      ys[] = {{383, 14975, true}, {14975, 14975, false}, {14976, 384, true}};
    for (auto c : xs) {
        // Cleared before each call, so a flag set by the previous case cannot pass for this one's.
        wrap_flag = 0;
        int16_t v = c.in;
        wrap_x(&v);
        EXPECT_EQ(v, c.out);
        EXPECT_EQ(wrap_flag, c.wrapped ? 1 : 0);
    }
    for (auto c : ys) {
        wrap_flag = 0;
        int16_t v = c.in;
        wrap_y(&v);
        EXPECT_EQ(v, c.out);
        EXPECT_EQ(wrap_flag, c.wrapped ? 1 : 0);
    }
}

}  // namespace

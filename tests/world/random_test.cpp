// The game's random numbers.

#include <gtest/gtest.h>

#include "world/random.h"

namespace {

TEST(Random, GameGeneratorSequence) {
    random_seed(1);
    const int16_t expect[] = {346, 130, 10982, 1090, 11656};
    for (int16_t e : expect) EXPECT_EQ(random_rand(), e);
    random_seed(1);
    const int16_t scaled[] = {1, 0, 33, 3, 35};  // random(100)
    for (int16_t e : scaled) EXPECT_EQ(random(100), e);
    // The seed keeps only 16 bits with the high half 0.
    random_seed(0xFFFF);
    EXPECT_EQ(random_state(), 0xFFFFu);
    for (int i = 0; i < 2000; ++i) {
        int16_t v = random(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
    }
}

}  // namespace

// The conventional-memory budget of the far heap.

#include "fixture.h"

namespace {

using MemoryTest = PcTest;

TEST_F(MemoryTest, MemoryBudgetCountsParagraphsAndHeaders) {
    // The budget is set before the restart so that the machine comes up with it.
    config.heap_bytes = 1000;
    restart();
    EXPECT_EQ(farcoreleft(), 1000u);
    void* a = farmalloc(1);  // one paragraph plus the header: 32
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(farcoreleft(), 968u);
    void* b = farcalloc(10, 30);  // 300 -> 304 + 16 = 320
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b)[299], 0);
    EXPECT_EQ(farcoreleft(), 648u);
    EXPECT_EQ(farmalloc(633), nullptr);  // 640 + 16 > 648
    void* c = farmalloc(632);            // 632 -> 640 + 16 = 656 > 648 as well
    EXPECT_EQ(c, nullptr);
    void* d = farmalloc(624);  // 624 + 16 = 640
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(farcoreleft(), 8u);
    EXPECT_EQ(coreleft(), 8u);
    // Freeing b returns its whole charge, rounding and header included: 8 + 320 = 328. The null
    // free adds nothing.
    farfree(b);
    farfree(nullptr);
    EXPECT_EQ(farcoreleft(), 328u);
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would look like a tiny request.
    EXPECT_EQ(farcalloc(0x10000, 0x10000), nullptr);  // the product overflows
    farfree(a);
    farfree(d);
    EXPECT_EQ(farcoreleft(), 1000u);

    config.heap_bytes = 500u * 1024u;
    restart();
    // 512000 bytes do not fit in 16 bits, so coreleft stops at 65535 instead of giving the low
    // word, 0xD000.
    EXPECT_EQ(coreleft(), 0xFFFFu);
}

}  // namespace

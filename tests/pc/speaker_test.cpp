// The PC speaker through PIT channel 2 and port 61h, and the silence of the
// output stream when nothing plays.
#include "sound_fixture.h"
#include "pc/pit.h"

namespace pc_test {
namespace {

using Speaker = Machine;

void tone(uint32_t hz) {
    const uint32_t divisor = 1193182 / hz;
    outportb(0x43, 0xB6);  // channel 2, low then high byte, mode 3
    outportb(0x42, uint8_t(divisor));
    outportb(0x42, uint8_t(divisor >> 8));
    outportb(0x61, uint8_t(inportb(0x61) | 3));
}

void quiet() { outportb(0x61, uint8_t(inportb(0x61) & ~3)); }

// Upward crossings of the silence level.
size_t rising(const std::vector<uint8_t>& s, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0x80 && s[i] >= 0x80) ++n;
    return n;
}

TEST_F(Speaker, SilenceIsEightyHexAtTheStreamRate) {
    run_clocks(pc::kPitHz);  // one second
    const uint64_t n = pc::sound_samples_out();
    EXPECT_NEAR(double(n), 1000000.0 / 45.0, 1.0);
    ASSERT_GE(captured().size(), n - pc::kSoundBlockSamples);
    for (uint8_t b : captured()) ASSERT_EQ(b, 0x80);
}

TEST_F(Speaker, ToneHasTheFrequencyOfTheDivisor) {
    for (bool card : {true, false}) {
        pc::Config c;
        c.sound_card = card;
        boot(c);
        for (uint32_t hz : {440u, 1000u, 2000u, 5000u}) {
            tone(hz);
            const size_t from = size_t(pc::sound_samples_out());
            run_clocks(pc::kPitHz + pc::ms_to_clocks(20));
            quiet();
            const size_t to = from + 22222;
            ASSERT_GE(captured().size(), to);
            const double want = 1193182.0 / (1193182 / hz);
            EXPECT_NEAR(double(rising(captured(), from, to)), want, want * 0.01 + 1) << hz << " card " << card;
            run_clocks(pc::ms_to_clocks(20));
        }
    }
}

TEST_F(Speaker, BothBitsOfPort61AreNeeded) {
    struct Case {
        uint8_t bits;
        bool sounds;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}}) {
        outportb(0x43, 0xB6);
        outportb(0x42, 0xA9);  // 1193182 / 1193 = 1000 Hz
        outportb(0x42, 0x04);
        outportb(0x61, uint8_t((inportb(0x61) & ~3) | c.bits));
        const size_t from = size_t(pc::sound_samples_out()) + 1;
        run_clocks(pc::ms_to_clocks(100));
        bool moved = false;
        for (size_t i = from; i < captured().size(); ++i) moved |= captured()[i] != 0x80;
        EXPECT_EQ(moved, c.sounds) << int(c.bits);
        quiet();
        run_clocks(pc::ms_to_clocks(20));
    }
}

TEST_F(Speaker, CounterReadsAndOutputFollowTheClock) {
    outportb(0x43, 0xB6);
    outportb(0x42, 0x00);
    outportb(0x42, 0x10);  // 4096
    outportb(0x61, uint8_t(inportb(0x61) | 1));
    EXPECT_EQ(pc::pit2_divisor(), 4096u);
    EXPECT_EQ(pc::pit2_mode(), 3);
    // Latch and read the count: it has run down by the clocks spent since.
    outportb(0x43, 0x80);
    const uint16_t lo = inportb(0x42);
    const uint16_t count = uint16_t(lo | (inportb(0x42) << 8));
    EXPECT_LT(count, 4096);
    EXPECT_GT(count, 4096 - 20);
    // The output is high for the first half of the period, low for the second.
    EXPECT_TRUE(pc::pit_out2());
    run_clocks(2100);
    EXPECT_FALSE(pc::pit_out2());
    run_clocks(2048);
    EXPECT_TRUE(pc::pit_out2());
}

}  // namespace
}  // namespace pc_test

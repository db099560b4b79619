// Ticks, waits and the frame pacer, on the virtual clock.

#include <gtest/gtest.h>

#include <map>

#include "svcs/tick.h"
#include "svcs_fixture.h"

namespace {

using Ticks = Machine;

constexpr uint64_t kTick = 65536;  // PIT clocks per BIOS tick

TEST_F(Ticks, NowReadsTheBiosCount) {
    REGS r{};
    int86(0x1A, &r, &r);
    uint32_t bios = (uint32_t(r.x.cx) << 16) | r.x.dx;
    uint32_t t32 = tick_now32();
    EXPECT_GE(t32, bios);
    EXPECT_LE(t32, bios + 1);
    EXPECT_EQ(tick_now(), uint16_t(tick_now32() & 0xFFFF));
}

TEST_F(Ticks, NextWaitsForATickOtherThanItsLastResult) {
    uint16_t first = tick_next();  // last result 0: returns at once
    uint64_t before = pc::clock();
    uint16_t second = tick_next();
    EXPECT_EQ(uint16_t(first + 1), second);
    EXPECT_GT(pc::clock() - before, kTick / 2);  // waited out the rest of a tick
    EXPECT_LE(pc::clock() - before, kTick + 1000);
    // After a long pause it returns at once.
    spin_loop(uint32_t(3 * kTick * 32));
    before = pc::clock();
    tick_next();
    EXPECT_LT(pc::clock() - before, 1000u);
}

TEST_F(Ticks, WaitTakesBetweenNMinusOneAndNTicks) {
    uint64_t before = pc::clock();
    tick_wait(0);
    EXPECT_LT(pc::clock() - before, 100u);
    for (int16_t n : {1, 5, 18}) {
        tick_next();
        spin_loop(uint32_t(kTick * 32 / 3));  // a third into the tick
        uint32_t start = tick_now32();
        tick_wait(n);
        uint32_t elapsed = tick_now32() - start;
        EXPECT_GE(elapsed, uint32_t(n - 1)) << n;
        EXPECT_LE(elapsed, uint32_t(n)) << n;
    }
}

TEST_F(Ticks, FirstPaceAfterStartDoesNotWait) {
    uint64_t before = pc::clock();
    frame_pace();
    EXPECT_EQ(frame_pace_spin(), 0);
    EXPECT_LT(pc::clock() - before, 1000u);
}

TEST_F(Ticks, PacingSettlesAtTwoFramesPerTickSpreadEvenly) {
    frame_pace_limit = 2;
    std::map<uint32_t, std::vector<uint64_t>> frames;  // tick -> clock of each frame
    for (int i = 0; i < 2000; ++i) {
        spin_loop(3000);  // a frame's own work: ~0.1 ms
        frame_pace();
        frames[tick_now32()].push_back(pc::clock());
    }
    // Past the calibration period no tick holds more than two frames, nearly
    // all hold exactly two, about half a tick apart (a tick with one frame
    // marks a shrink of the loop, after which it grows back).
    int ticks = 0, pairs = 0;
    size_t index = 0;
    for (const auto& [tick, clocks] : frames) {
        if (++index < frames.size() / 2 || index == frames.size()) continue;
        ++ticks;
        EXPECT_LE(clocks.size(), 2u) << "tick " << tick;
        if (clocks.size() == 2) {
            ++pairs;
            double gap = double(clocks[1] - clocks[0]) / kTick;
            EXPECT_GT(gap, 0.3) << "tick " << tick;
            EXPECT_LT(gap, 0.7) << "tick " << tick;
        }
    }
    EXPECT_GT(ticks, 100);
    EXPECT_GE(pairs * 10, ticks * 9);
    EXPECT_GT(frame_pace_spin(), 10000);
}

TEST_F(Ticks, EarlyTickShrinksTheSpinByAFifth) {
    struct {
        int32_t spin, after;
    } cases[] = {{0, 0}, {1, 0}, {7, 5}, {100, 80}, {1000000, 800000}};
    for (auto c : cases) {
        tick_reset_state();
        frame_pace();  // first call: new tick, no frames counted
        tick_next();
        spin_loop(uint32_t(kTick * 32 + 100));  // a whole tick later: one frame in the last tick
        frame_pace_set_spin(c.spin);
        frame_pace();
        EXPECT_EQ(frame_pace_spin(), c.after) << c.spin;
    }
}

TEST_F(Ticks, WaitingForTheTickGrowsTheSpin) {
    frame_pace_limit = 2;
    frame_pace();  // new tick: frames = 0
    uint16_t t = tick_now();
    frame_pace();  // same tick: 1 frame
    int32_t before = frame_pace_spin();
    uint16_t ret = frame_pace();  // same tick, the second: waits for the next
    EXPECT_EQ(ret, uint16_t(t + 1));
    EXPECT_EQ(tick_now(), ret);
    int32_t grown = frame_pace_spin() - before;
    EXPECT_GE(grown, 105);
    EXPECT_EQ((grown - 100) % 5, 0);
    EXPECT_EQ(frame_pace_frames(), 0);
}

TEST_F(Ticks, CreditReplacesTheBusyLoopAndIsNotCarriedOver) {
    tick_reset_state();
    frame_pace();
    // Spin of 1,000,000 becomes 800,000 iterations at the next new tick.
    struct {
        int32_t credit;
        bool loops;
    } cases[] = {{0, true}, {10000000, false}};
    for (auto c : cases) {
        tick_next();
        spin_loop(uint32_t(kTick * 32 + 100));
        frame_pace_set_spin(1000000);
        frame_pace_credit = c.credit;
        uint64_t before = pc::clock();
        frame_pace();
        uint64_t spent = pc::clock() - before;
        EXPECT_EQ(frame_pace_credit, 0);
        if (c.loops)
            EXPECT_GT(spent, 20000u);  // 800,000 iterations
        else
            EXPECT_LT(spent, 2000u);
    }
}

}  // namespace

// The device's side of the sound path: the steered resampling that keeps the
// host's queue at its small target depth whatever the device's clock does,
// what happens when the queue runs dry or a backlog builds, and the queue's
// wait figures.  The device and the machine are simulated on one clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host/common/audio_queue.h"

namespace {

using host::AudioQueue;
using host::DeviceFeed;

constexpr double kCard = 22222;
constexpr double kDevice = 48000;
constexpr size_t kFrames = 256;

struct Sim {
    AudioQueue queue;
    DeviceFeed feed;
    std::vector<int16_t> out = std::vector<int16_t>(kFrames);
    double min_steer = 1, max_steer = 1;
    size_t max_fill_after_warmup = 0;
    uint64_t underruns_after_warmup = 0, dropped_after_warmup = 0;

    // `drift`: how much faster than it claims the device really runs;
    // `jitter_ms`: how unevenly the machine hands its blocks over.
    void run(double seconds, double drift, double jitter_ms, double warmup = 5, uint8_t level = 0x80) {
        feed.configure(kCard, kDevice, kFrames);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(0, jitter_ms * 1e-3);
        const double block_s = 64 / kCard;
        const double call_s = double(kFrames) / (kDevice * (1 + drift));
        uint64_t block = 0, call = 0;
        const std::vector<uint8_t> samples(64, level);
        uint64_t under_at_warmup = 0, dropped_at_warmup = 0;
        bool warm = false;
        for (;;) {
            // A block is handed over late by up to the jitter, never early.
            const double tb = double(block) * block_s + jitter(rng);
            const double tc = double(call) * call_s;
            const double t = std::min(tb, tc);
            if (t > seconds) break;
            const int64_t ns = int64_t(t * 1e9) + 1;
            if (tb <= tc) {
                queue.push(samples.data(), samples.size(), ns);
                ++block;
            } else {
                if (!warm && t >= warmup) {
                    warm = true;
                    under_at_warmup = feed.underruns();
                    dropped_at_warmup = feed.dropped();
                }
                if (warm) max_fill_after_warmup = std::max(max_fill_after_warmup, queue.samples());
                feed.fill(queue, out.data(), kFrames, ns);
                if (warm) {
                    min_steer = std::min(min_steer, feed.steer());
                    max_steer = std::max(max_steer, feed.steer());
                }
                ++call;
            }
        }
        underruns_after_warmup = feed.underruns() - under_at_warmup;
        dropped_after_warmup = feed.dropped() - dropped_at_warmup;
    }
};

TEST(DeviceFeed, DriftingClocksNeitherRunDryNorBuildUp) {
    // Device clocks a little off in both directions, for a long stretch of
    // play, with the machine handing its blocks over unevenly.
    const double drifts[] = {-0.004, -0.001, 0.0, 0.001, 0.004};
    for (double drift : drifts) {
        SCOPED_TRACE(drift);
        Sim sim;
        sim.run(600, drift, 3);
        EXPECT_EQ(sim.feed.underruns(), 0u);
        EXPECT_EQ(sim.feed.dropped(), 0u);
        EXPECT_GE(sim.min_steer, 1 - DeviceFeed::kMaxSteer);
        EXPECT_LE(sim.max_steer, 1 + DeviceFeed::kMaxSteer);
        EXPECT_DOUBLE_EQ(sim.feed.correction(), 1.0);
        // The queue stays near its target: never more than a few blocks over.
        EXPECT_LE(sim.max_fill_after_warmup, sim.feed.target() + 4 * DeviceFeed::kBlock);
        // The steering follows the drift: a device that runs fast takes
        // fewer of the machine's samples per frame of its own.
        if (drift > 0.002) {
            EXPECT_LT(sim.feed.steer(), 1.0);
        } else if (drift < -0.002) {
            EXPECT_GT(sim.feed.steer(), 1.0);
        }
    }
}

TEST(DeviceFeed, AClockFarOffIsMeasuredAndCorrected) {
    // A driver that calls 5% too often (or too rarely) for the rate it
    // claims: once measured, the feed follows it without running dry.
    for (double drift : {0.05, -0.05}) {
        SCOPED_TRACE(drift);
        Sim sim;
        sim.run(60, drift, 2);
        EXPECT_EQ(sim.underruns_after_warmup, 0u);
        EXPECT_EQ(sim.dropped_after_warmup, 0u);
        EXPECT_NEAR(sim.feed.correction(), 1 / (1 + drift), 0.003);
    }
}

TEST(DeviceFeed, LevelsPassThroughAndADryQueueHoldsTheLastOne) {
    AudioQueue q;
    DeviceFeed feed;
    feed.configure(kCard, kDevice, kFrames);
    std::vector<int16_t> out(kFrames, 1);
    // Priming: silence (level 0) until the target depth is there.
    const std::vector<uint8_t> loud(64, 0xC0);
    q.push(loud.data(), 64, 1);
    feed.fill(q, out.data(), kFrames, 2);
    for (int16_t v : out) EXPECT_EQ(v, 0);
    EXPECT_EQ(q.samples(), 64u);
    while (q.samples() < feed.target()) q.push(loud.data(), 64, 3);
    feed.fill(q, out.data(), kFrames, 4);
    EXPECT_EQ(out.back(), (0xC0 - 128) * 256);
    EXPECT_EQ(feed.underruns(), 0u);
    // Run the queue dry: the level holds, no click to silence.
    for (int i = 0; i < 10; ++i) feed.fill(q, out.data(), kFrames, 5 + i);
    EXPECT_EQ(feed.underruns(), 1u);
    EXPECT_EQ(out.front(), (0xC0 - 128) * 256);
    EXPECT_EQ(out.back(), (0xC0 - 128) * 256);
    // Playing resumes as soon as the small target depth is back; nothing
    // larger is waited for.
    while (q.samples() < feed.target()) q.push(loud.data(), 64, 20);
    const size_t before = q.samples();
    feed.fill(q, out.data(), kFrames, 21);
    EXPECT_LT(q.samples(), before);
    EXPECT_EQ(feed.underruns(), 1u);
}

TEST(DeviceFeed, ABacklogLosesItsOldestSamplesDownToTheTarget) {
    // A backlog at the device's start, after a stall of the device, and in
    // steady play: only the last is the feed's own loss.
    const struct {
        const char* what;
        int steady_calls;    // regular calls before the backlog
        int64_t gap_ns;      // from the last of them to the call that finds it
        bool counted_as_drop;
    } cases[] = {
        {"at the start", 0, 0, false},
        {"after a stall", 400, 300000000, false},
        {"in steady play", 400, 5000000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioQueue q;
        DeviceFeed feed;
        feed.configure(kCard, kDevice, kFrames);
        std::vector<int16_t> out(kFrames);
        std::vector<uint8_t> block(64, 0x80);
        int64_t t = 1000;
        for (int i = 0; i < c.steady_calls; ++i) {
            while (q.samples() < feed.target()) q.push(block.data(), 64, t);
            feed.fill(q, out.data(), kFrames, t);
            t += 5000000;
        }
        t += c.gap_ns - (c.steady_calls ? 5000000 : 0);
        // Blocks numbered by their level, oldest lowest; the machine then
        // keeps the backlog as it is, block for block with the device.
        const size_t blocks = feed.target() / 64 + DeviceFeed::kOverBlocks + 4;
        uint8_t level = 0;
        for (size_t b = 0; b < blocks; ++b) {
            std::fill(block.begin(), block.end(), level++);
            q.push(block.data(), 64, t);
        }
        const size_t backlog = q.samples();
        const uint64_t underruns = feed.underruns();
        int calls = 0;
        for (; calls < 200; ++calls) {
            while (q.samples() + 64 <= backlog) {
                std::fill(block.begin(), block.end(), level++);
                q.push(block.data(), 64, t);
            }
            feed.fill(q, out.data(), kFrames, t + 1);
            t += 5000000;
            if (feed.dropped() + feed.skipped() > 0) break;
        }
        SCOPED_TRACE(calls);
        // Cut once, down to the target, within a fraction of a second.
        EXPECT_LT(calls, 60);
        EXPECT_GT(c.counted_as_drop ? feed.dropped() : feed.skipped(), backlog - feed.target() - 256);
        EXPECT_EQ(c.counted_as_drop ? feed.skipped() : feed.dropped(), 0u);
        EXPECT_EQ(feed.underruns(), underruns);
        EXPECT_LE(q.samples(), feed.target());
    }
}

TEST(AudioQueue, WaitsAreMeasuredFromHandOverToFirstRead) {
    AudioQueue q;
    const std::vector<uint8_t> s(64, 0x80);
    uint8_t out[256];
    q.push(s.data(), 64, 1000000);   // 1 ms
    q.push(s.data(), 64, 2000000);   // 2 ms
    q.push(s.data(), 64, 0);         // no stamp: not counted
    EXPECT_EQ(q.samples(), 192u);
    EXPECT_EQ(q.pop(out, 32, 5000000), 32u);  // first block starts at 5 ms: waited 4
    EXPECT_EQ(q.pop(out, 96, 9000000), 96u);  // second block starts at 9: waited 7
    EXPECT_EQ(q.pop(out, 64, 9500000), 64u);
    const host::QueueWaits& w = q.waits();
    EXPECT_EQ(w.count, 2u);
    EXPECT_EQ(w.min_ns, 4000000);
    EXPECT_EQ(w.max_ns, 7000000);
    EXPECT_NEAR(w.quantile_ms(0.0), 4.05, 1e-9);
    EXPECT_NEAR(w.quantile_ms(1.0), 7.05, 1e-9);
    EXPECT_EQ(q.samples(), 0u);
}

}  // namespace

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
using host::DeviceClock;
using host::DeviceFeed;

constexpr double kCard = 22222;
constexpr double kDevice = 48000;
constexpr size_t kFrames = 256;
constexpr double kCall = kFrames / kDevice;  // what one call plays, in seconds

// A device as the drivers behave: when it calls for its next frames.
struct Device {
    double drift = 0;          // how much faster than it claims it plays
    double start = 0;          // when it starts taking frames at its pace
    int burst = 1;             // calls at once at the start (filling its buffers)
    double tick = 0;           // its calls come on a grid of this (a server's wake-ups)
    double jitter = 0;         // calls up to this late, at random
    double wander = 0;         // the drift swings by this much...
    double wander_period = 1;  // ...over this many seconds
    double sleeps = 0;         // a driver that sleeps whole ms of this: sleep time plus its wake-up (0: none)
};

// The times of a device's calls, one after the other.
class DeviceCalls {
public:
    explicit DeviceCalls(const Device& d) : d_(d), rng_(3) {}
    double next() {
        double t;
        if (n_ < uint64_t(d_.burst)) {
            t = 0;
            ideal_ = d_.start;
        } else if (d_.sleeps > 0) {
            // Sleeps of whole ms as asked, each woken up a little late: the
            // clock runs fast by what the ms rounded away.
            std::uniform_real_distribution<double> wake(0.05e-3, 0.15e-3);
            ideal_ += d_.sleeps + wake(rng_);
            t = ideal_;
        } else {
            const double speed = 1 + d_.drift + d_.wander * std::sin(2 * M_PI * ideal_ / d_.wander_period);
            ideal_ += kCall / speed;
            t = d_.tick > 0 ? std::ceil(ideal_ / d_.tick) * d_.tick : ideal_;
            std::uniform_real_distribution<double> late(0, d_.jitter);
            t += late(rng_);
        }
        ++n_;
        last_ = std::max(last_, t);
        return last_;
    }

private:
    Device d_;
    std::mt19937 rng_;
    uint64_t n_ = 0;
    double ideal_ = 0, last_ = 0;
};

struct Sim {
    AudioQueue queue;
    DeviceFeed feed;
    std::vector<int16_t> out = std::vector<int16_t>(kFrames);
    double min_steer = 1, max_steer = 1;
    size_t max_fill_after_warmup = 0, min_fill_after_warmup = SIZE_MAX;

    // The machine hands over its blocks from `machine_start` on (the host
    // starts it once the device runs), late by up to `jitter_ms` each.
    void run(const Device& device, double seconds, double jitter_ms, double machine_start = 0, double warmup = 5,
             uint8_t level = 0x80) {
        feed.configure(kCard, kDevice, kFrames);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(0, jitter_ms * 1e-3);
        const double block_s = 64 / kCard;
        uint64_t block = 0;
        DeviceCalls calls(device);
        double tc = calls.next();
        const std::vector<uint8_t> samples(64, level);
        for (;;) {
            // A block is handed over late by up to the jitter, never early.
            const double tb = machine_start + double(block) * block_s + jitter(rng);
            const double t = std::min(tb, tc);
            if (t > seconds) break;
            const int64_t ns = int64_t(t * 1e9) + 1;
            if (tb <= tc) {
                queue.push(samples.data(), samples.size(), ns);
                ++block;
                continue;
            }
            const bool warm = t >= warmup;
            if (warm) max_fill_after_warmup = std::max(max_fill_after_warmup, queue.samples());
            if (warm) min_fill_after_warmup = std::min(min_fill_after_warmup, queue.samples());
            feed.fill(queue, out.data(), kFrames, ns);
            if (warm) {
                min_steer = std::min(min_steer, feed.steer());
                max_steer = std::max(max_steer, feed.steer());
            }
            tc = calls.next();
        }
    }
};

TEST(DeviceFeed, DriftingClocksNeitherRunDryNorBuildUp) {
    // Device clocks a little off in both directions, for a long stretch of
    // play, with the machine handing its blocks over unevenly; and one whose
    // drift wanders for hours.
    const struct {
        double drift, wander, wander_period, seconds;
    } cases[] = {
        {-0.004, 0, 1, 600}, {-0.001, 0, 1, 600}, {0.0, 0, 1, 600}, {0.001, 0, 1, 600}, {0.004, 0, 1, 600},
        {0.0, 0.003, 1200, 2 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drift " << c.drift << " wander " << c.wander);
        Device device;
        device.drift = c.drift;
        device.wander = c.wander;
        device.wander_period = c.wander_period;
        device.jitter = 0.5e-3;
        Sim sim;
        sim.run(device, c.seconds, 3);
        EXPECT_EQ(sim.feed.underruns(), 0u);
        EXPECT_EQ(sim.feed.dropped(), 0u);
        EXPECT_GE(sim.min_steer, 1 - DeviceFeed::kMaxSteer);
        EXPECT_LE(sim.max_steer, 1 + DeviceFeed::kMaxSteer);
        EXPECT_DOUBLE_EQ(sim.feed.correction(), 1.0);
        // The queue stays near its target: never more than a few blocks off
        // either way (a steering that swings would overshoot).
        EXPECT_LE(sim.max_fill_after_warmup, sim.feed.target() + 5 * DeviceFeed::kBlock);
        EXPECT_GE(sim.min_fill_after_warmup + 3 * DeviceFeed::kBlock, sim.feed.target());
        // The steering follows the drift: a device that runs fast takes
        // fewer of the machine's samples per frame of its own.
        if (c.drift > 0.002) {
            EXPECT_LT(sim.feed.steer(), 1.0);
        } else if (c.drift < -0.002) {
            EXPECT_GT(sim.feed.steer(), 1.0);
        }
    }
}

TEST(DeviceFeed, StartsCleanlyWhateverTheDevicesClockAndStart) {
    // From the first call on: no underrun, no drop, however far off the
    // device's clock is and however it starts.  The machine starts once the
    // device takes frames at its pace (the host waits for that).
    Device sleeper;  // asks for 5.33 ms and sleeps 5 whole ms: ~5% fast
    sleeper.sleeps = 5e-3;
    Device slow;
    slow.drift = -0.05;
    slow.jitter = 1e-3;
    Device server;  // fills its buffer at once, starts 50 ms later, wakes on a 2.5 ms grid
    server.burst = 2;
    server.start = 0.05;
    server.tick = 2.5e-3;
    Device late_fast;  // starts 2 s late, 3% fast, uneven
    late_fast.start = 2;
    late_fast.drift = 0.03;
    late_fast.burst = 3;
    late_fast.jitter = 2e-3;
    const struct {
        const char* what;
        Device device;
        double machine_start;
        double correction;
    } cases[] = {
        {"a driver that sleeps whole ms", sleeper, 0.006, 5.1e-3 / kCall},
        {"a clock 5% slow", slow, 0.006, 1 / 0.95},
        {"a server that starts late, on a grid", server, 0.058, 1.0},
        {"a device 2 s late, 3% fast", late_fast, 2.006, 1 / 1.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sim sim;
        sim.run(c.device, 60, 3, c.machine_start);
        EXPECT_EQ(sim.feed.underruns(), 0u);
        EXPECT_EQ(sim.feed.dropped(), 0u);
        EXPECT_NEAR(sim.feed.correction(), c.correction, 0.004);
        EXPECT_GE(sim.min_steer, 1 - DeviceFeed::kMaxSteer);
        EXPECT_LE(sim.max_steer, 1 + DeviceFeed::kMaxSteer);
        EXPECT_LE(sim.max_fill_after_warmup, sim.feed.target() + 4 * DeviceFeed::kBlock);
    }
}

TEST(DeviceClock, MeasuresTheRateSoonAndFollowsOnlyAClockFarOff) {
    // Call times of devices as the drivers make them; the estimate must be
    // there within a fraction of a second of the device's start, close
    // enough to decide whether to follow it, and close after a few seconds.
    Device exact;
    exact.jitter = 0.3e-3;
    Device grid;
    grid.tick = 2.5e-3;
    grid.burst = 2;
    grid.start = 0.05;
    grid.drift = 0.002;
    Device sleeper;
    sleeper.sleeps = 5e-3;
    Device filler;  // fills its buffers in a burst, then plays at once
    filler.burst = 3;
    filler.jitter = 0.3e-3;
    Device beyond;  // more than the steering could follow
    beyond.drift = 0.007;
    beyond.jitter = 0.3e-3;
    Device fast_late;
    fast_late.drift = 0.02;
    fast_late.start = 1.5;
    fast_late.burst = 4;
    fast_late.jitter = 1e-3;
    const struct {
        const char* what;
        Device device;
        double rate;      // the truth
        bool followed;    // or the claim kept
    } cases[] = {
        {"a good clock", exact, kDevice, false},
        {"a server's grid, 0.2% fast", grid, kDevice * 1.002, false},
        {"a burst, then at once its pace", filler, kDevice, false},
        {"0.7% fast", beyond, kDevice * 1.007, true},
        {"a driver that sleeps whole ms", sleeper, kFrames / 5.1e-3, true},
        {"2% fast, after a late start and a burst", fast_late, kDevice * 1.02, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceClock clock;
        clock.reset(kDevice, kFrames);
        DeviceCalls calls(c.device);
        double t = calls.next(), known_at = -1;
        while (t < 10) {
            clock.call(int64_t(t * 1e9) + 1, kFrames);
            if (known_at < 0 && clock.known()) {
                known_at = t;
                EXPECT_NEAR(clock.rate() / c.rate, 1.0, 0.003) << "the first estimate, at " << t;
            }
            // Once judged, never judged the other way.
            if (known_at >= 0) {
                EXPECT_EQ(clock.correction() != 1.0, c.followed) << "at " << t;
            }
            t = calls.next();
        }
        EXPECT_GE(known_at, 0);
        EXPECT_LT(known_at, c.device.start + 0.3);
        // Later, close to the truth (a driver's clock that wanders is
        // followed over half-second windows, so a little less close).
        EXPECT_NEAR(clock.rate() / c.rate, 1.0, 0.0015);
        EXPECT_NEAR(clock.correction(), c.followed ? kDevice / c.rate : 1.0, 0.0015);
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
    // steady play: all of it lost, the first two while the device stood
    // still.
    const struct {
        const char* what;
        int steady_calls;    // regular calls before the backlog
        int64_t gap_ns;      // from the last of them to the call that finds it
        bool stalled;
    } cases[] = {
        {"at the start", 0, 0, true},
        {"after a stall", 400, 300000000, true},
        {"in steady play", 400, 5000000, false},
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
        const size_t blocks = (feed.target() + 63) / 64 + DeviceFeed::kOverBlocks + 4;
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
            if (feed.dropped() > 0) break;
        }
        SCOPED_TRACE(calls);
        // Cut once, down to the target, within a fraction of a second.
        EXPECT_LT(calls, 60);
        EXPECT_GT(feed.dropped(), backlog - feed.target() - 256);
        EXPECT_EQ(feed.dropped_stalled(), c.stalled ? feed.dropped() : 0u);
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

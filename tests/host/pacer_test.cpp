// The pacer against a clock of the test's own: the machine ahead sleeps
// until the wall clock has caught up; a little behind it keeps its own time,
// further behind it catches up; an idle machine jumps within the slack and
// sleeps beyond it, waking early for input; the wall clock is read once every
// half millisecond of machine time at most; a stand-still leaves no gap; a
// timed run ends once; a busy machine gives the platform its turn only when
// asked to; and the picture is looked at once a refresh at most.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "../common/machine_calls.h"
#include "host/common/pacer.h"

namespace {

using host::Pacer;

constexpr int64_t kMs = 1'000'000;  // nanoseconds
constexpr uint64_t clocks(double ms) { return uint64_t(ms * double(pc::kPitHz) / 1000.0); }

// The host's part: a wall clock that moves only when the test moves it or
// the pacer sleeps, input that arrives at a given wall time, and a record of
// what the pacer asked for.
struct FakeHost : Pacer::Hooks {
    explicit FakeHost(Pacer& p) : pacer(p) {}

    Pacer& pacer;
    int64_t now = 5000 * kMs;
    int64_t input_at = INT64_MAX;  // wall time of the next input
    int wall_reads = 0;
    int takes = 0;
    int presents = 0;
    int looks = 0;
    struct Sleep {
        int64_t from, until;
    };
    std::vector<Sleep> sleeps;
    std::function<void()> on_take;  // runs inside the host's turn

    int64_t wall_ns() override {
        ++wall_reads;
        return now;
    }
    void sleep(int64_t from, int64_t until) override {
        sleeps.push_back({from, until});
        now = until;
    }
    bool take_input(int64_t at) override {
        ++takes;
        if (on_take) on_take();
        if (at < input_at) return false;
        input_at = INT64_MAX;
        return true;
    }
    void present(int64_t at) override {
        ++presents;
        if (pacer.look_due(at)) ++looks;
    }
    int64_t slept() const {
        int64_t total = 0;
        for (const Sleep& s : sleeps) total += s.until - s.from;
        return total;
    }
};

// A pacer with its host, anchored: machine time c0 at wall time t0.
struct Rig {
    Rig() {
        pacer.begin(host, 0);
        t0 = host.now;
        EXPECT_EQ(pacer.sync(c0), c0);
    }
    // Wall time `ms` after the anchor.
    int64_t wall(double ms) const { return t0 + int64_t(ms * double(kMs)); }

    Pacer pacer;
    FakeHost host{pacer};
    int64_t t0 = 0;
    const uint64_t c0 = clocks(1000);
};

using PacerTest = FreshMachine;

TEST_F(PacerTest, SyncHoldsTheMachineToTheWallClock) {
    struct Case {
        const char* what;
        double machine_ms, wall_ms;  // where each is, after the anchor
        double result_ms;            // the machine time given back
        bool sleeps;
    } cases[] = {
        {"ahead by more than the slack: sleeps until the wall catches up", 30, 0, 30, true},
        {"ahead within the slack: runs on", 3.5, 0, 3.5, false},
        {"behind by less than the slack: keeps its own time", 10, 25, 10, false},
        {"behind by more than the slack: catches up", 10, 40, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.host.now = r.wall(c.wall_ms);
        const uint64_t result = r.pacer.sync(r.c0 + clocks(c.machine_ms));
        EXPECT_NEAR(double(result), double(r.c0 + clocks(c.result_ms)), 2.0);
        EXPECT_EQ(!r.host.sleeps.empty(), c.sleeps);
        if (c.sleeps) {
            EXPECT_NEAR(double(r.host.now), double(r.wall(c.machine_ms)), 0.01 * kMs)
                << "wakes when the wall clock has caught up";
            for (const FakeHost::Sleep& s : r.host.sleeps) EXPECT_LE(s.until - s.from, Pacer::kLongestSleepNs);
            EXPECT_GE(r.host.takes, int(r.host.sleeps.size())) << "input and frames go on while it sleeps";
        }
    }
}

TEST_F(PacerTest, MachineTimeNeverGoesBack) {
    Rig r;
    r.host.now = r.wall(40);
    const uint64_t caught_up = r.pacer.sync(r.c0 + clocks(1));
    EXPECT_GT(caught_up, r.c0 + clocks(39));
    EXPECT_EQ(r.pacer.sync(r.c0 + clocks(2)), caught_up);
    EXPECT_EQ(r.pacer.idle_until(r.c0 + clocks(2)), caught_up);
}

TEST_F(PacerTest, IdleUntilJumpsWithinTheSlackAndSleepsBeyondIt) {
    struct Case {
        const char* what;
        double deadline_ms;  // after the anchor; the wall clock is at the anchor
        double input_ms;     // wall time of input, < 0 for none
        double result_ms;
        double slept_ms;
    } cases[] = {
        {"within the slack: jumps to the deadline", 3, -1, 3, 0},
        {"within the slack, input: stays where the wall clock is", 3, 0, 0, 0},
        {"beyond the slack: sleeps until the deadline", 45, -1, 45, 45},
        {"beyond the slack, input: wakes at the first look after it", 45, 12, 20, 20},
        {"far away: a second at most", 10000, -1, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        if (c.input_ms >= 0) r.host.input_at = r.wall(c.input_ms);
        r.host.presents = 0;
        const uint64_t result = r.pacer.idle_until(r.c0 + clocks(c.deadline_ms));
        EXPECT_NEAR(double(result), double(r.c0 + clocks(c.result_ms)), 2.0);
        EXPECT_NEAR(double(r.host.slept()), c.slept_ms * double(kMs), 0.01 * kMs);
        EXPECT_GE(r.host.presents, 1) << "a waiting machine has its frame shown";
    }
}

TEST_F(PacerTest, ReadsTheWallClockEveryHalfMillisecondOfMachineTime) {
    // The machine keeps pace with the wall clock and calls in every 64
    // clocks, as it does at the least.
    Rig r;
    const int reads_before = r.host.wall_reads;
    const int takes_before = r.host.takes;
    const uint64_t span = clocks(10);
    for (uint64_t c = r.c0 + 64; c <= r.c0 + span; c += 64) {
        r.host.now = r.t0 + int64_t((c - r.c0) * 1'000'000'000 / pc::kPitHz);
        r.pacer.sync(c);
    }
    const int reads = r.host.wall_reads - reads_before;
    EXPECT_LE(reads, int(span / clocks(0.5)) + 1) << "no more often than every half millisecond";
    EXPECT_GE(reads, int(span / clocks(1))) << "but regularly";
    EXPECT_EQ(r.host.takes - takes_before, reads) << "the host's turn comes with each look at the wall clock";
}

TEST_F(PacerTest, StandingStillLeavesNoGap) {
    // The host holds the machine for five seconds inside its turn and then
    // anchors the wall clock again.
    Rig r;
    r.host.on_take = [&] {
        r.host.on_take = nullptr;
        r.host.now += 5000 * kMs;
        r.pacer.reanchor();
    };
    r.host.now = r.wall(1);
    const uint64_t c1 = r.c0 + clocks(1);
    EXPECT_EQ(r.pacer.sync(c1), c1);
    // From there on the wall clock counts from the machine's time: a
    // millisecond later is a millisecond later, not five seconds.
    r.host.now += kMs;
    const uint64_t c2 = c1 + clocks(1);
    EXPECT_EQ(r.pacer.sync(c2), c2);
    EXPECT_EQ(r.pacer.idle_until(c2 + clocks(2)), c2 + clocks(2));
    EXPECT_TRUE(r.host.sleeps.empty());
    r.host.now += 30 * kMs;
    EXPECT_NEAR(double(r.pacer.sync(c2 + clocks(3))), double(c2 + clocks(30)), 2.0) << "and catches up from there";
}

TEST_F(PacerTest, ATimedRunIsAskedToCloseOnce) {
    Pacer pacer;
    FakeHost host{pacer};
    pacer.begin(host, 2.0);
    pacer.sync(clocks(1500));
    EXPECT_TRUE(pc::inbox().empty());
    EXPECT_FALSE(pacer.run_ended());
    // Waiting past the end: the close is input, so the machine hears of it
    // at the first look after the end, not at its deadline.
    host.now += 495 * kMs;
    EXPECT_NEAR(double(pacer.idle_until(clocks(2100))), double(clocks(2005)), 2.0);
    ASSERT_EQ(pc::inbox().entries().size(), 1u);
    EXPECT_EQ(pc::inbox().entries()[0].kind, pc::Input::Close);
    EXPECT_TRUE(pacer.run_ended());
    host.now += 100 * kMs;
    pacer.sync(clocks(2100));
    EXPECT_EQ(pc::inbox().entries().size(), 1u);
}

TEST_F(PacerTest, ABusyMachineGivesThePlatformItsTurnOnlyWhenAsked) {
    for (const int64_t every : {int64_t(0), 30 * kMs}) {
        SCOPED_TRACE(every);
        Rig r;
        r.pacer.set_yield_every(every);
        for (int ms = 1; ms <= 100; ++ms) {
            r.host.now = r.wall(ms);
            r.pacer.sync(r.c0 + clocks(ms));
        }
        if (every == 0) {
            EXPECT_TRUE(r.host.sleeps.empty());
        } else {
            ASSERT_EQ(r.host.sleeps.size(), 3u);  // at 30, 60 and 90 ms
            for (const FakeHost::Sleep& s : r.host.sleeps) EXPECT_EQ(s.from, s.until) << "a turn, not a sleep";
        }
    }
}

TEST_F(PacerTest, ThePictureIsLookedAtOnceARefreshAtMostAndWhenItChanged) {
    Pacer pacer;
    pacer.set_refresh(20 * kMs);
    struct Step {
        double ms;
        bool change;  // the screen changes just before
        bool due;
    } steps[] = {
        {0, false, true},    // the first look
        {30, false, false},  // nothing new
        {40, true, true},    //
        {50, true, false},   // too soon after the last look ...
        {60, false, true},   // ... and taken at the next refresh
        {70, false, false},  //
    };
    const int64_t base = 1000 * kMs;
    for (const Step& s : steps) {
        if (s.change) set_video_mode(0x13);
        EXPECT_EQ(pacer.look_due(base + int64_t(s.ms * double(kMs))), s.due) << s.ms;
    }
    pacer.look_again();
    EXPECT_TRUE(pacer.look_due(base + 100 * kMs)) << "the window changed: the next look takes the picture";
}

TEST_F(PacerTest, ABusyMachineHasAFrameShownEvery100ms) {
    // The machine keeps pace without waiting: the host's present is called
    // when 100 ms have gone since the last look.
    Rig r;  // the anchoring call looked at the picture
    r.host.looks = 0;
    for (int ms = 1; ms <= 250; ++ms) {
        if (ms % 10 == 0) set_video_mode(0x13);
        r.host.now = r.wall(ms);
        r.pacer.sync(r.c0 + clocks(ms));
    }
    EXPECT_EQ(r.host.looks, 2);  // at 100 and 200 ms
}

TEST(PacerFinished, TheMachineRunsOnWithoutTheWallClock) {
    Pacer pacer;
    EXPECT_EQ(pacer.sync(1234), 1234u);
    EXPECT_EQ(pacer.idle_until(99999), 99999u);
    FakeHost host{pacer};
    pacer.begin(host, 0);
    host.now = 1000 * kMs;
    pacer.sync(5000);
    pacer.end();
    const int reads = host.wall_reads;
    EXPECT_EQ(pacer.sync(clocks(500)), clocks(500));
    EXPECT_EQ(host.wall_reads, reads);
}

}  // namespace

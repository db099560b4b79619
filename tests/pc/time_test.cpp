// The BIOS time of day and the pacing of the program's frame loop on the
// model's clock.

#include <cmath>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "pc/bus.h"

namespace {

using TimeTest = PcTest;

uint32_t read_ticks(uint8_t* midnight = nullptr) {
    REGS r = regs_ax(0x0000);
    int86(0x1A, &r, &r);
    if (midnight) *midnight = r.h.al;
    return (uint32_t(r.x.cx) << 16) | r.x.dx;
}

TEST_F(TimeTest, TickCountStartsAtTheTimeOfDayAndWrapsAtMidnight) {
    // 2000-01-01T12:00:00: half a day of ticks.
    uint32_t noon = uint32_t(43200ull * pc::kPitHz / 65536);
    EXPECT_EQ(read_ticks(), noon);
    EXPECT_EQ(pc::bios_ticks(), noon);
    uint32_t bda_ticks;
    std::memcpy(&bda_ticks, pc::bda() + 0x6C, 4);
    EXPECT_EQ(bda_ticks, noon);

    // Ten seconds before midnight.
    config.calendar_start = 946771200 - 10;  // 2000-01-01T23:59:50
    restart();
    uint8_t flag = 9;
    uint32_t before = read_ticks(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_GT(before, 0x1800B0u - 200);
    // Let 20 seconds of machine time pass: the count has started again at 0
    // and the midnight flag is reported once.
    spin_loop(uint32_t(20ull * pc::kPitHz * 32));
    uint32_t after = read_ticks(&flag);
    EXPECT_LT(after, 200u);
    EXPECT_EQ(flag, 1);
    read_ticks(&flag);
    EXPECT_EQ(flag, 0);

    // DOS date and time follow the calendar.
    REGS r = regs_ax(0x2A00);
    int86(0x21, &r, &r);
    EXPECT_EQ(r.x.cx, 2000);
    EXPECT_EQ(r.h.dh, 1);
    EXPECT_EQ(r.h.dl, 2);
    EXPECT_EQ(r.h.al, 0);  // a Sunday
    r = regs_ax(0x2C00);
    int86(0x21, &r, &r);
    EXPECT_EQ(r.h.ch, 0);
    EXPECT_EQ(r.h.cl, 0);
    EXPECT_EQ(r.h.dh, 10);
    EXPECT_EQ(dos_time(), 946771200 + 10);
}

// The frame pacer as the program runs it: two frames per tick, spreading
// them by a self-calibrating empty loop.  Frames do almost no work here.
struct Pacer {
    int16_t limit = 2;
    uint16_t last = 0;
    int16_t frames = 0;
    int32_t spin = 0;

    uint16_t tick() {
        REGS r = regs_ax(0x0000);
        int86(0x1A, &r, &r);
        return r.x.dx;
    }
    void pace() {
        uint16_t now = tick();
        if (now == last) {
            ++frames;
            if (frames >= limit) {
                do {
                    now = tick();
                    spin += 5;
                } while (now == last);
                spin += 100;
                frames = 0;
            }
        } else {
            if (frames < limit) spin = int32_t(int64_t(spin) * 4 / 5);
            frames = 0;
        }
        if (spin > 0) spin_loop(uint32_t(spin));
        last = now;
    }
};

TEST_F(TimeTest, FramePacerSettlesAtTwoFramesPerTickEvenlySpread) {
    Pacer pacer;
    std::vector<uint64_t> at;
    const uint64_t run = 40 * pc::kPitHz;  // 40 s of machine time
    while (pc::clock() < run) {
        outportb(0x3C4, 2);  // a little frame work
        pokeb(0xA000, 0, 0);
        pacer.pace();
        at.push_back(pc::clock());
    }
    // After 10 s: two frames a tick on average, the intervals around
    // 27.5 ms, most within 3 ms of it and none twice as long.
    std::vector<double> ms;
    for (size_t i = 1; i < at.size(); ++i)
        if (at[i - 1] >= 10 * pc::kPitHz) ms.push_back(double(at[i] - at[i - 1]) * 1000.0 / pc::kPitHz);
    ASSERT_GT(ms.size(), 500u);
    double sum = 0;
    size_t within = 0;
    for (double v : ms) {
        sum += v;
        within += std::fabs(v - 27.47) <= 3.0;
        EXPECT_LT(v, 40.0);
        EXPECT_GT(v, 15.0);
    }
    double mean = sum / double(ms.size());
    EXPECT_NEAR(mean, 65536.0 * 1000.0 / pc::kPitHz / 2, 0.2);
    EXPECT_GT(double(within) / double(ms.size()), 0.8);
}

}  // namespace

// A fresh machine for each test, without a host: the sound output is caught
// through the tap.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/sound_out.h"
#include "pc/testing.h"

namespace pc_test {

inline std::vector<uint8_t>& captured() {
    static std::vector<uint8_t> samples;
    return samples;
}

inline void tap(const uint8_t* samples, size_t count, unsigned rate_hz) {
    EXPECT_EQ(rate_hz, pc::kSoundRateHz);
    captured().insert(captured().end(), samples, samples + count);
}

// Spends `clocks` of machine time in the calibrated empty loop (32
// iterations a clock), taking interrupts on the way.
inline void run_clocks(uint64_t clocks) {
    while (clocks > 0) {
        const uint64_t step = clocks > 100000000 ? 100000000 : clocks;
        spin_loop(uint32_t(step * 32));
        clocks -= step;
    }
}

inline uint64_t ms(uint64_t n) { return pc::ms_to_clocks(n); }

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        boot(pc::Config{});
    }
    void TearDown() override {
        pc::set_sound_tap(nullptr);
    }
    void boot(const pc::Config& config) {
        captured().clear();
        pc::set_sound_tap(tap);
        pc::start(config, nullptr);
    }
};

}  // namespace pc_test

// The window host's audio device under SDL's dummy driver: opening waits
// until the device takes frames at its pace (so the machine, which starts
// after it, never makes sound the device is not there to play), then the
// machine's stream plays without a loss while the device's clock is measured.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/common/audio_queue.h"

namespace {

TEST(AudioDevice, OpensOnceTheDeviceRunsAndPlaysTheStreamWhole) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("PULSE_LATENCY_MSEC");
    const auto opening = std::chrono::steady_clock::now();
    ASSERT_TRUE(host::audio_device_open());
    const double took_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count();
    // Started: called back again after it could have played some frames,
    // which the dummy driver does after one call's sleep.
    const double started = host::audio_device_start_ms();
    EXPECT_GT(started, 0.0);
    EXPECT_LE(started, took_ms);
    // A PulseAudio stream would be given room for two calls.
    ASSERT_NE(std::getenv("PULSE_LATENCY_MSEC"), nullptr);
    EXPECT_STREQ(std::getenv("PULSE_LATENCY_MSEC"), "10");

    // A second of the card's stream in blocks of 64, handed over in time.
    const std::vector<uint8_t> block(64, 0x90);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 22222 / 64; ++i) {
        host::audio_device_write(block.data(), block.size(), 22222);
        std::this_thread::sleep_until(begin + std::chrono::microseconds(int64_t(i + 1) * 64 * 1000000 / 22222));
    }
    host::audio_device_close();
    // Nothing lost (how evenly this thread kept time is not asserted: the
    // sound bench measures underruns); every block was played but the few
    // still queued at the close.
    EXPECT_EQ(host::audio_device_dropped(), 0u);
    EXPECT_GE(host::audio_device_waits().count, uint64_t(22222 / 64) - 16);
    // The driver's clock was measured within the second.
    EXPECT_GT(host::audio_device_measured_rate(), 0.0);
}

TEST(AudioDevice, AStreamBufferTheUserSetIsKept) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PULSE_LATENCY_MSEC", "40", 1);
    ASSERT_TRUE(host::audio_device_open());
    host::audio_device_close();
    EXPECT_STREQ(std::getenv("PULSE_LATENCY_MSEC"), "40");
    unsetenv("PULSE_LATENCY_MSEC");
}

}  // namespace

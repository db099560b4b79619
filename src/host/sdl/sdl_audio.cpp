// The audio device: SDL's default output, opened at the rate the device
// likes best (48 kHz asked for) in signed 16-bit mono with a buffer of 256
// frames.  The machine's thread pushes finished blocks into the queue; SDL's
// callback takes them out through the feed, which resamples the card's rate
// to the device's and steers the ratio by the queue's fill (see DeviceFeed).
// Without a device the card is simply silent.
//
// Opening waits (a little) until the device has started to take frames at
// its own pace, so that the machine, which starts after it, never makes
// sound that the device is not yet there to play: a device that starts late
// would otherwise leave a backlog that is either heard late or lost.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/audio.h"
#include "host/common/audio_queue.h"

namespace host {
namespace {

constexpr int kAskRate = 48000;
constexpr int kAskFrames = 256;  // 5.3 ms at 48 kHz
constexpr unsigned kCardRate = 22222;
constexpr int kStartWaitMs = 500;  // the longest a device is waited for
// SDL asks a PulseAudio server for a stream buffer of one callback's frames,
// which leaves the stream no slack: a callback a little late and the server
// plays silence (a click) and waits to refill.  10 ms (480 frames at 48 kHz,
// under two callbacks' worth) keeps it fed; a value the user set is kept.
constexpr const char* kPulseLatencyMs = "10";

AudioQueue queue;
DeviceFeed feed;  // the callback's own
SDL_AudioDeviceID device = 0;
SDL_AudioSpec obtained{};
bool opened_subsystem = false;
unsigned source_rate = kCardRate;
std::string chosen;  // the device asked for by name ("" = the default)
bool chosen_missing = false;  // it could not be opened; the default was tried
// Samples the producer could not queue (the queue full: the device stalled),
// and when the callback last ran.
std::atomic<uint64_t> refused{0}, refused_still{0};
std::atomic<int64_t> last_callback_ns{0};
std::atomic<int> volume{100};  // percent of the sound the device plays
// When the device was opened, first called back, and first called back
// after it had had time to play (it had started).
int64_t opened_ns = 0;
std::atomic<int64_t> first_callback_ns{0}, started_ns{0};
int64_t start_wait_ns = 0;  // 0.75 of a call's frames

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SDLCALL callback(void*, Uint8* stream, int len) {
    const int64_t now = now_ns();
    last_callback_ns.store(now, std::memory_order_relaxed);
    const int64_t first = first_callback_ns.load(std::memory_order_relaxed);
    if (first == 0) {
        first_callback_ns.store(now, std::memory_order_relaxed);
    } else if (started_ns.load(std::memory_order_relaxed) == 0 && now - first >= start_wait_ns) {
        // Asked again once it could have played some of the first call's
        // frames: the device is taking frames at its pace (a device that
        // fills its buffers first asks several times at once).
        started_ns.store(now, std::memory_order_release);
    }
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    const size_t n = size_t(len) / sizeof(int16_t);
    feed.fill(queue, out, n, now);
    const int v = volume.load(std::memory_order_relaxed);
    if (v < 100)
        for (size_t i = 0; i < n; ++i) out[i] = int16_t(out[i] * v / 100);
}

bool open_device() {
    SDL_AudioSpec want{};
    want.freq = kAskRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAskFrames;
    want.callback = callback;
    queue.clear();
    first_callback_ns.store(0, std::memory_order_relaxed);
    started_ns.store(0, std::memory_order_relaxed);
    SDL_setenv("PULSE_LATENCY_MSEC", kPulseLatencyMs, 0);
    // The device's own rate is taken as it is (the feed resamples to it);
    // the format, channels and buffer are converted by SDL if need be.
    if (!chosen.empty()) {
        device = SDL_OpenAudioDevice(chosen.c_str(), 0, &want, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        chosen_missing = device == 0;
    }
    if (device == 0) device = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) return false;
    feed.configure(source_rate, obtained.freq, obtained.samples);
    start_wait_ns = obtained.freq > 0 ? int64_t(0.75e9 * double(obtained.samples) / obtained.freq) : 0;
    opened_ns = now_ns();
    SDL_PauseAudioDevice(device, 0);
    // Until the device runs, or it is given up on (its backlog is then cut
    // when it starts, and counted as dropped).
    while (started_ns.load(std::memory_order_acquire) == 0 && now_ns() - opened_ns < int64_t(kStartWaitMs) * 1000000)
        SDL_Delay(1);
    return true;
}

}  // namespace

bool audio_device_open() {
    if (device) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        opened_subsystem = true;
    }
    if (open_device()) return true;
    if (opened_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_subsystem = false;
    }
    return false;
}

void audio_device_write(const uint8_t* samples, size_t count, unsigned rate_hz) {
    if (!device || count == 0) return;
    if (rate_hz && rate_hz != source_rate) {
        // The stream changed its rate: the feed's ratio follows.
        SDL_LockAudioDevice(device);
        source_rate = rate_hz;
        feed.set_source_rate(rate_hz);
        SDL_UnlockAudioDevice(device);
    }
    const int64_t now = now_ns();
    const size_t queued = queue.push(samples, count, now);
    if (queued < count) {
        const int64_t last = last_callback_ns.load(std::memory_order_relaxed);
        const bool still = last == 0 || now - last > int64_t(DeviceFeed::kStallSeconds * 1e9);
        (still ? refused_still : refused).fetch_add(count - queued, std::memory_order_relaxed);
    }
}

void audio_device_close() {
    if (device) {
        SDL_CloseAudioDevice(device);  // waits for a running callback
        device = 0;
    }
    queue.clear();
    if (opened_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_subsystem = false;
    }
}

void audio_device_choose(const std::string& name) { chosen = name; }
bool audio_device_chosen_missing() { return chosen_missing; }

void audio_device_set_volume(int percent) { volume.store(std::clamp(percent, 0, 100), std::memory_order_relaxed); }

void audio_device_pause(bool paused) {
    if (device) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

std::string audio_device_description() {
    if (!device) return "none";
    const char* driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?";
    std::string stream;
    const char* pulse = std::getenv("PULSE_LATENCY_MSEC");
    if (std::strcmp(driver, "pulseaudio") == 0 && pulse) stream = std::string(", the server's stream buffer ") + pulse + " ms";
    char text[200];
    std::snprintf(text, sizeof text, "%s, %d Hz, %d-frame buffer (%.1f ms)%s, fed at a steered rate", driver,
                  obtained.freq, int(obtained.samples), obtained.freq ? 1000.0 * obtained.samples / obtained.freq : 0.0,
                  stream.c_str());
    return text;
}

// The figures are the callback's; read them once the device is closed.
uint64_t audio_device_underruns() { return feed.underruns(); }
uint64_t audio_device_dropped() {
    return feed.dropped() + refused.load(std::memory_order_relaxed) + refused_still.load(std::memory_order_relaxed);
}
uint64_t audio_device_dropped_stalled() {
    return feed.dropped_stalled() + refused_still.load(std::memory_order_relaxed);
}
QueueWaits audio_device_waits() { return queue.waits(); }
unsigned audio_device_buffer_frames() { return obtained.samples; }
unsigned audio_device_rate() { return device ? unsigned(obtained.freq) : 0; }
double audio_device_measured_rate() { return feed.clock().rate(); }
double audio_device_start_ms() {
    const int64_t started = started_ns.load(std::memory_order_acquire);
    return started ? double(started - opened_ns) / 1e6 : -1.0;
}

}  // namespace host

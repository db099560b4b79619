// The audio device: SDL's default output, opened at the card's rate in
// unsigned 8-bit mono and converted by SDL to whatever the device takes.  The
// machine's thread pushes finished blocks into the queue; SDL's callback
// drains it on its own thread.  Without a device the card is simply silent.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "host/audio.h"
#include "host/common/audio_queue.h"

namespace host {
namespace {

constexpr unsigned kOpenRate = 22222;
// Blocks the callback waits for before it starts playing (and again after it
// ran dry): 512 samples, enough to ride over the machine's uneven pace,
// little enough to keep the delay short.
constexpr size_t kPrimeBlocks = 8;
// More than this many blocks (2048 samples) waiting means the machine runs
// ahead of the device's clock: the newest block is dropped to keep the delay
// bounded.
constexpr size_t kMaxBlocks = 32;

AudioQueue queue;
SDL_AudioDeviceID device = 0;
unsigned device_rate = 0;
bool opened_subsystem = false;
// Callback-thread state, and the figures it reports.
bool priming = true;
std::atomic<uint64_t> underruns{0};
std::atomic<uint64_t> dropped{0};
unsigned buffer_frames = 0;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SDLCALL callback(void*, Uint8* stream, int len) {
    const size_t want = size_t(len);
    if (priming) {
        if (queue.blocks() < kPrimeBlocks) {
            std::memset(stream, 0x80, want);
            return;
        }
        priming = false;
    }
    const size_t got = queue.pop(stream, want, now_ns());
    if (got < want) {
        std::memset(stream + got, 0x80, want - got);
        underruns.fetch_add(1, std::memory_order_relaxed);
        priming = true;
    }
}

bool open_at(unsigned rate) {
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 256;
    want.callback = callback;
    SDL_AudioSpec have{};
    queue.clear();
    priming = true;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    device_rate = rate;
    buffer_frames = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

}  // namespace

bool audio_device_open() {
    if (device) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        opened_subsystem = true;
    }
    if (open_at(kOpenRate)) return true;
    if (opened_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_subsystem = false;
    }
    return false;
}

void audio_device_write(const uint8_t* samples, size_t count, unsigned rate_hz) {
    if (!device || count == 0) return;
    if (rate_hz && rate_hz != device_rate) {
        // The stream changed its rate: the device follows it.
        SDL_CloseAudioDevice(device);
        device = 0;
        if (!open_at(rate_hz)) return;
    }
    if (queue.blocks() >= kMaxBlocks) {
        dropped.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    const size_t queued = queue.push(samples, count, now_ns());
    if (queued < count) dropped.fetch_add(count - queued, std::memory_order_relaxed);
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

uint64_t audio_device_underruns() { return underruns.load(std::memory_order_relaxed); }
uint64_t audio_device_dropped() { return dropped.load(std::memory_order_relaxed); }
QueueWaits audio_device_waits() { return queue.waits(); }
unsigned audio_device_buffer_frames() { return buffer_frames; }
unsigned audio_device_rate() { return device_rate; }

}  // namespace host

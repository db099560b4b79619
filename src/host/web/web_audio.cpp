// The browser host's sound.  The page's audio callback runs on the page's
// own thread between the program's steps (while the host sleeps), so the
// queue is never used by two threads at once here; it is the window host's
// queue and feed all the same, so that both hosts resample and steer alike.
#include "host/web/web_audio.h"

#include <emscripten.h>

#include <vector>

#include "host/common/audio_queue.h"

namespace host {
namespace {

constexpr unsigned kCardRate = 22222;

AudioQueue queue;
DeviceFeed feed;
bool running = false;
unsigned source_rate = kCardRate;
std::vector<int16_t> levels;
std::vector<float> out;
double played = 0;     // frames given to the page
double loud = 0;       // of those, frames that were not silence
uint64_t refused = 0;  // samples that found the queue full

int64_t now_ns() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

}  // namespace

void web_audio_write(const uint8_t* samples, size_t count, unsigned rate_hz) {
    if (!running || count == 0) return;
    if (rate_hz && rate_hz != source_rate) {
        source_rate = rate_hz;
        feed.set_source_rate(rate_hz);
    }
    const size_t queued = queue.push(samples, count, now_ns());
    if (queued < count) refused += count - queued;
}

}  // namespace host

using namespace host;

// The page's audio context is running at `rate_hz`, and its callback asks for
// `frames` frames at a time: the answer is where the samples will be (floats,
// one channel).
extern "C" EMSCRIPTEN_KEEPALIVE float* kestrion_audio_start(double rate_hz, int frames) {
    queue.clear();
    // The page's audio runs on the page's own thread, between the program's
    // steps, and the browser keeps a second buffer queued behind the one being
    // filled: the feed is told of both, so that it keeps enough waiting to
    // ride out the gaps between the page's callbacks.
    feed.configure(source_rate, rate_hz, size_t(frames) * 2);
    levels.assign(size_t(frames), 0);
    out.assign(size_t(frames), 0.0f);
    running = true;
    return out.data();
}

// Fills the samples for one call of the page's audio callback.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrion_audio_fill(int frames) {
    if (!running || size_t(frames) > out.size()) return;
    feed.fill(queue, levels.data(), size_t(frames), now_ns());
    for (int i = 0; i < frames; ++i) {
        out[size_t(i)] = float(levels[size_t(i)]) / 32768.0f;
        if (levels[size_t(i)] != levels[0]) ++loud;
    }
    played += frames;
}

// Figures for the page's tests: frames played, frames that were not a flat
// line, underruns since playing began, samples dropped.
extern "C" EMSCRIPTEN_KEEPALIVE double kestrion_audio_figure(int which) {
    switch (which) {
    case 0: return played;
    case 1: return loud;
    case 2: return double(feed.underruns());
    case 3: return double(feed.dropped() + refused);
    default: return 0;
    }
}

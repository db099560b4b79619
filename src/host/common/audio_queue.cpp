// The single-producer, single-consumer block queue.  The producer fills the
// slot at tail_ and then publishes it by moving tail_ on (release); the
// consumer sees it by reading tail_ (acquire), and hands the slot back by
// moving head_ on (release) once it has copied the samples out.
#include "host/common/audio_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

void QueueWaits::add(int64_t ns) {
    if (ns < 0) ns = 0;
    if (count == 0 || ns < min_ns) min_ns = ns;
    if (count == 0 || ns > max_ns) max_ns = ns;
    ++count;
    const int64_t bin = ns / kBinNs;
    ++bins[bin < kBins ? bin : kBins - 1];
}

double QueueWaits::quantile_ms(double fraction) const {
    if (count == 0) return 0;
    const uint64_t want = static_cast<uint64_t>(fraction * static_cast<double>(count - 1)) + 1;
    uint64_t seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += bins[i];
        if (seen >= want) return (static_cast<double>(i) + 0.5) * static_cast<double>(kBinNs) / 1e6;
    }
    return static_cast<double>(max_ns) / 1e6;
}

size_t AudioQueue::push(const uint8_t* samples, size_t count, int64_t stamp_ns) {
    size_t queued = 0;
    while (queued < count) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        if (tail - head >= kSlots) break;  // full
        Block& b = slots_[tail % kSlots];
        const size_t n = std::min(kBlockBytes, count - queued);
        std::memcpy(b.data, samples + queued, n);
        b.count = static_cast<uint32_t>(n);
        b.stamp = stamp_ns;
        tail_.store(tail + 1, std::memory_order_release);
        queued += n;
    }
    return queued;
}

size_t AudioQueue::pop(uint8_t* out, size_t count, int64_t now_ns) {
    size_t copied = 0;
    while (copied < count) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head == tail) break;  // empty
        const Block& b = slots_[head % kSlots];
        if (read_offset_ == 0 && now_ns != 0 && b.stamp != 0) waits_.add(now_ns - b.stamp);
        const size_t n = std::min<size_t>(b.count - read_offset_, count - copied);
        std::memcpy(out + copied, b.data + read_offset_, n);
        copied += n;
        read_offset_ += n;
        if (read_offset_ == b.count) {
            read_offset_ = 0;
            head_.store(head + 1, std::memory_order_release);
        }
    }
    return copied;
}

size_t AudioQueue::samples() const {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    size_t n = 0;
    for (size_t i = head; i != tail; ++i) n += slots_[i % kSlots].count;
    return n - read_offset_;
}

size_t AudioQueue::blocks() const {
    // head_ first: tail_ never falls behind it, so the difference cannot wrap.
    const size_t head = head_.load(std::memory_order_acquire);
    return tail_.load(std::memory_order_acquire) - head;
}

void AudioQueue::clear() {
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
    read_offset_ = 0;
}

}  // namespace host

namespace host {

void DeviceClock::reset(double claimed_hz, size_t frames) {
    *this = DeviceClock{};
    claimed_ = claimed_hz > 0 ? claimed_hz : 48000;
    // A gap of four calls' worth (and never less than 25 ms, for drivers
    // that wake in coarse steps) is a stall, not jitter.
    stall_ns_ = std::max<int64_t>(25000000, int64_t(4e9 * double(frames) / claimed_));
}

void DeviceClock::open_window(int64_t now_ns) {
    origin_ns_ = now_ns;
    n_ = sx_ = sy_ = sxx_ = sxy_ = frames_ = 0;
}

void DeviceClock::call(int64_t now_ns, size_t frames) {
    if (last_ns_ == 0 || now_ns - last_ns_ > stall_ns_) {
        open_window(now_ns);
        skip_ = kSkipCalls;
    }
    last_ns_ = now_ns;
    if (skip_ > 0) {
        --skip_;
        return;
    }
    if (n_ == 0) open_window(now_ns);
    // The line through (time, frames asked for before this call).
    const double x = double(now_ns - origin_ns_) / 1e9, y = frames_;
    n_ += 1;
    sx_ += x;
    sy_ += y;
    sxx_ += x * x;
    sxy_ += x * y;
    frames_ += double(frames);
    if (x < kFirstSeconds || n_ < 8) return;
    const double d = n_ * sxx_ - sx_ * sx_;
    if (d <= 0) return;
    const double slope = (n_ * sxy_ - sx_ * sy_) / d;
    if (slope <= 0) return;
    // A new window's line counts for more as it grows; a full one replaces
    // the estimate.
    rate_ = previous_ > 0 ? previous_ + std::min(1.0, x / kWindowSeconds) * (slope - previous_) : slope;
    if (x >= kWindowSeconds) {
        previous_ = rate_;
        open_window(now_ns);  // the calls go on without a gap: nothing to skip
    }
    const double off = claimed_ / rate_;
    followed_ = std::fabs(off - 1) > (followed_ ? kTolerance / 2 : kTolerance);
    correction_ = followed_ ? std::clamp(off, 0.9, 1.1) : 1.0;
}

namespace {
constexpr double kSmoothSeconds = 0.25;  // how long the fill is averaged over
constexpr double kLearnSeconds = 8;      // how fast the drift is learnt
int32_t level(uint8_t sample) { return (int32_t(sample) - 128) * 256; }
}  // namespace

void DeviceFeed::configure(double source_hz, double device_hz, size_t frames) {
    const uint64_t underruns = underruns_, dropped = dropped_, stalled = dropped_stalled_;
    *this = DeviceFeed{};
    underruns_ = underruns;
    dropped_ = dropped;
    dropped_stalled_ = stalled;
    device_hz_ = device_hz > 0 ? device_hz : 48000;
    frames_ = frames > 0 ? frames : 1;
    clock_.reset(device_hz_, frames_);
    set_source_rate(source_hz);
}

void DeviceFeed::set_source_rate(double source_hz) {
    source_hz_ = source_hz > 0 ? source_hz : 22222;
    nominal_ = source_hz_ / device_hz_;
    // One call never takes more than its frames at the largest step the
    // steering and the clock's correction allow.
    const size_t most = size_t(std::ceil(double(frames_) * nominal_ * 1.1 * (1 + kMaxSteer))) + 4;
    popped_.assign(std::max(most, kBlock * 4), 0);
    window_.assign(popped_.size() + 2, 0);
}

void DeviceFeed::fill(AudioQueue& queue, int16_t* out, size_t frames, int64_t now_ns) {
    clock_.call(now_ns, frames);
    // A device that asks for more than its buffer at once gets it in parts.
    for (; frames > frames_; frames -= frames_, out += frames_) fill_part(queue, out, frames_, now_ns);
    if (frames > 0) fill_part(queue, out, frames, now_ns);
}

void DeviceFeed::fill_part(AudioQueue& queue, int16_t* out, size_t frames, int64_t now_ns) {
    // The device stood still lately: it is starting, or it stalled within
    // the last second (a backlog it leaves is cut a little later).
    if (last_call_ns_ == 0 || now_ns - last_call_ns_ > int64_t(kStallSeconds * 1e9)) last_stall_ns_ = now_ns;
    last_call_ns_ = now_ns;
    const bool stood_still = now_ns - last_stall_ns_ < int64_t(1e9);
    size_t queued = queue.samples();
    const size_t target = this->target();
    const double call_seconds = double(frames) / device_hz_;
    const double a = std::min(1.0, call_seconds / kSmoothSeconds);
    smoothed_ = smoothed_ < 0 ? double(queued) : smoothed_ + a * (double(queued) - smoothed_);
    // A backlog that stays (a device that calls late now and then catches up
    // by itself) or one far too long: its oldest samples go.
    const size_t over = target + kOverBlocks * kBlock;
    if ((smoothed_ > double(over) && queued > over) || queued > 4 * over) {
        size_t cut = queued - target;
        dropped_ += cut;
        if (stood_still) dropped_stalled_ += cut;
        while (cut > 0) {
            const size_t n = queue.pop(popped_.data(), std::min(cut, popped_.size()));
            if (n == 0) break;
            cut -= n;
        }
        queued = target;
        smoothed_ = double(target);
    }
    if (priming_) {
        if (queued < target) {
            for (size_t i = 0; i < frames; ++i) out[i] = int16_t(next_);
            return;
        }
        priming_ = false;
        smoothed_ = double(queued);
    }

    // Proportional to how far the fill is off (the whole range at two blocks
    // off), plus a slow integral that learns the clocks' drift, so that the
    // fill settles on the target itself instead of beside it.
    const double e = (smoothed_ - double(target)) / double(2 * kBlock);
    drift_ = std::clamp(drift_ + e * kMaxSteer * call_seconds / kLearnSeconds, -kMaxSteer, kMaxSteer);
    steer_ = 1 + std::clamp(e * kMaxSteer + drift_, -kMaxSteer, kMaxSteer);
    const double step = nominal_ * clock_.correction() * steer_;

    // Positions frac_ + i * step over the window prev_, next_, popped...;
    // the call ends at frac_ + frames * step, whose two samples must be
    // there for the next call.
    const double end = frac_ + double(frames) * step;
    const size_t need = std::min(size_t(end), popped_.size());
    const size_t got = queue.pop(popped_.data(), need, now_ns);
    window_[0] = prev_;
    window_[1] = next_;
    for (size_t i = 0; i < got; ++i) window_[i + 2] = level(popped_[i]);
    const size_t last = got + 1;  // the last index of the window that holds a sample
    for (size_t i = 0; i < frames; ++i) {
        const double p = frac_ + double(i) * step;
        const size_t k = size_t(p);
        int32_t v;
        if (k + 1 <= last) {
            const double f = p - double(k);
            v = window_[k] + int32_t(double(window_[k + 1] - window_[k]) * f);
        } else {
            v = window_[last];  // ran dry: the last sample held
        }
        out[i] = int16_t(v);
    }
    if (got < need) {
        ++underruns_;
        priming_ = true;
        prev_ = next_ = window_[last];
        frac_ = 0;
        return;
    }
    const size_t k = size_t(end);
    prev_ = window_[k];
    next_ = window_[k + 1];
    frac_ = end - double(k);
}

}  // namespace host

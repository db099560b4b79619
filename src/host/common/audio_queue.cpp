// The single-producer, single-consumer block queue.  The producer fills the
// slot at tail_ and then publishes it by moving tail_ on (release); the
// consumer sees it by reading tail_ (acquire), and hands the slot back by
// moving head_ on (release) once it has copied the samples out.
#include "host/common/audio_queue.h"

#include <algorithm>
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

// Without an audio device in the binary the figures stay at zero.
__attribute__((weak)) uint64_t audio_device_underruns() { return 0; }
__attribute__((weak)) uint64_t audio_device_dropped() { return 0; }
__attribute__((weak)) QueueWaits audio_device_waits() { return QueueWaits{}; }
__attribute__((weak)) unsigned audio_device_buffer_frames() { return 0; }
__attribute__((weak)) unsigned audio_device_rate() { return 0; }

}  // namespace host

// The single-producer, single-consumer block queue.  The producer fills the
// slot at tail_ and then publishes it by moving tail_ on (release); the
// consumer sees it by reading tail_ (acquire), and hands the slot back by
// moving head_ on (release) once it has copied the samples out.
#include "host/common/audio_queue.h"

#include <algorithm>
#include <cstring>

namespace host {

size_t AudioQueue::push(const uint8_t* samples, size_t count) {
    size_t queued = 0;
    while (queued < count) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        if (tail - head >= kSlots) break;  // full
        Block& b = slots_[tail % kSlots];
        const size_t n = std::min(kBlockBytes, count - queued);
        std::memcpy(b.data, samples + queued, n);
        b.count = static_cast<uint32_t>(n);
        tail_.store(tail + 1, std::memory_order_release);
        queued += n;
    }
    return queued;
}

size_t AudioQueue::pop(uint8_t* out, size_t count) {
    size_t copied = 0;
    while (copied < count) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head == tail) break;  // empty
        const Block& b = slots_[head % kSlots];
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

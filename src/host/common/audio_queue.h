// The one piece of state that the machine's thread shares with the audio
// device's callback: a lock-free single-producer, single-consumer queue of
// finished sample blocks.  The machine pushes blocks as it produces them; the
// callback pops samples as the device asks for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace host {

class AudioQueue {
public:
    static constexpr size_t kBlockBytes = 512;  // largest block one slot holds
    static constexpr size_t kSlots = 128;       // a power of two

    // Producer: queues `count` samples, split into blocks of at most
    // kBlockBytes.  Samples that find no free slot are dropped; the answer is
    // the number queued.
    size_t push(const uint8_t* samples, size_t count);

    // Consumer: copies up to `count` samples into `out`, oldest first; the
    // answer is the number copied.
    size_t pop(uint8_t* out, size_t count);

    // Blocks waiting (either side; exact for the side that calls it when the
    // other side is idle).
    size_t blocks() const;

    // Both sides: empties the queue.  Only while no other thread uses it.
    void clear();

private:
    struct Block {
        uint32_t count;
        uint8_t data[kBlockBytes];
    };
    Block slots_[kSlots] = {};
    std::atomic<size_t> head_{0};  // next slot to read; written by the consumer
    std::atomic<size_t> tail_{0};  // next slot to write; written by the producer
    size_t read_offset_ = 0;       // consumer only: samples taken from slot head_
};

// Figures of the audio device for the benches: times the device's callback
// found the queue dry after playing had begun, and samples dropped because
// the queue was full (the machine ran ahead of the device).
uint64_t audio_device_underruns();
uint64_t audio_device_dropped();

}  // namespace host

// The one piece of state that the machine's thread shares with the audio
// device's callback: a lock-free single-producer, single-consumer queue of
// finished sample blocks.  The machine pushes blocks as it produces them; the
// callback pops samples as the device asks for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace host {

// How long blocks waited in the queue, from the producer's hand-off to the
// consumer's first read of them, in bins of 0.1 ms (the last bin holds
// everything longer).  Written by the consumer only.
struct QueueWaits {
    static constexpr int kBins = 2000;
    static constexpr int64_t kBinNs = 100000;
    uint64_t count = 0;
    int64_t min_ns = 0, max_ns = 0;
    uint32_t bins[kBins] = {};
    void add(int64_t ns);
    // The wait that `fraction` of the blocks did not exceed, in ms (bin
    // resolution).
    double quantile_ms(double fraction) const;
};

class AudioQueue {
public:
    static constexpr size_t kBlockBytes = 512;  // largest block one slot holds
    static constexpr size_t kSlots = 128;       // a power of two

    // Producer: queues `count` samples, split into blocks of at most
    // kBlockBytes.  Samples that find no free slot are dropped; the answer is
    // the number queued.  `stamp_ns` (any steady clock; 0 = none) is when the
    // samples were handed over, for the consumer's wait figures.
    size_t push(const uint8_t* samples, size_t count, int64_t stamp_ns = 0);

    // Consumer: copies up to `count` samples into `out`, oldest first; the
    // answer is the number copied.  With `now_ns`, every block started here
    // adds its wait since its stamp to waits().
    size_t pop(uint8_t* out, size_t count, int64_t now_ns = 0);

    // Samples waiting (consumer side: exact; the producer can only add).
    size_t samples() const;

    const QueueWaits& waits() const { return waits_; }

    // Blocks waiting (either side; exact for the side that calls it when the
    // other side is idle).
    size_t blocks() const;

    // Both sides: empties the queue.  Only while no other thread uses it.
    void clear();

private:
    struct Block {
        uint32_t count;
        int64_t stamp;
        uint8_t data[kBlockBytes];
    };
    Block slots_[kSlots] = {};
    std::atomic<size_t> head_{0};  // next slot to read; written by the consumer
    std::atomic<size_t> tail_{0};  // next slot to write; written by the producer
    size_t read_offset_ = 0;       // consumer only: samples taken from slot head_
    QueueWaits waits_;             // consumer only
};

// Figures of the audio device for the benches: times the device's callback
// found the queue dry after playing had begun, and samples dropped because
// the queue was full (the machine ran ahead of the device).
uint64_t audio_device_underruns();
uint64_t audio_device_dropped();
// How long the device's blocks waited in its queue (read once the device is
// closed), and the device's own buffer in frames at its rate.
QueueWaits audio_device_waits();
unsigned audio_device_buffer_frames();
unsigned audio_device_rate();

}  // namespace host

// The one piece of state that the machine's thread shares with the audio
// device's callback: a lock-free single-producer, single-consumer queue of
// finished sample blocks.  The machine pushes blocks as it produces them; the
// callback pops samples as the device asks for them.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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
// found the queue dry after playing had begun, and samples lost for good:
// dropped because the queue was full (the device had stopped taking them)
// or cut from a backlog.  audio_device_dropped_stalled() is the part of the
// drops that fell while the device stood still (a stall of its own).
uint64_t audio_device_underruns();
uint64_t audio_device_dropped();
uint64_t audio_device_dropped_stalled();
// How long the device's blocks waited in its queue (read once the device is
// closed), the device's own buffer in frames at its rate, and its clock as
// measured (frames a second; 0 when never measured).
QueueWaits audio_device_waits();
unsigned audio_device_buffer_frames();
unsigned audio_device_rate();
double audio_device_measured_rate();
// How long the device took from its opening to taking frames at its pace,
// in ms (negative: it had not started when audio_device_open gave up).
double audio_device_start_ms();

}  // namespace host

namespace host {

// A device's real rate, measured from its calls against the steady clock:
// the frames it asked for over time, a least-squares line through the calls
// of a window of kWindowSeconds (the first estimate after kFirstSeconds),
// each window's line blended into the previous estimate so that the
// estimate follows a clock that wanders (a driver that counts time by
// sleeping runs faster or slower with the machine's load).  A call that
// comes after a long gap (the device stalled, or it is only now starting
// after filling its buffers) begins a new window, and the first calls of a
// window are left out: devices fill their buffers in a burst.
class DeviceClock {
public:
    static constexpr double kFirstSeconds = 0.2;
    static constexpr double kWindowSeconds = 0.5;
    static constexpr int kSkipCalls = 3;  // of each window
    // A clock this far off what the device claims is followed; closer than
    // half of it, the claim is kept (the feed's steering covers that).
    static constexpr double kTolerance = 0.005;

    // The rate the device claims, and the frames of one call.
    void reset(double claimed_hz, size_t frames);
    // The device asks for `frames` at `now_ns`.
    void call(int64_t now_ns, size_t frames);
    bool known() const { return rate_ > 0; }
    // Frames a second measured (0 until known).
    double rate() const { return rate_; }
    // Claimed over measured rate when the clock is followed, else 1.
    double correction() const { return correction_; }
    // The last call came after a gap of more than stall_ns().
    int64_t stall_ns() const { return stall_ns_; }

private:
    void open_window(int64_t now_ns);
    double claimed_ = 48000;
    int64_t stall_ns_ = 25000000;
    int64_t last_ns_ = 0, origin_ns_ = 0;
    int skip_ = 0;  // calls still to leave out of the window
    double n_ = 0, sx_ = 0, sy_ = 0, sxx_ = 0, sxy_ = 0, frames_ = 0;
    double rate_ = 0, previous_ = 0;
    double correction_ = 1;
    bool followed_ = false;
};

// The consumer's side of the sound path.  At every call of the device's
// callback it takes the machine's samples from the queue and resamples them
// (linear interpolation) to the device's rate, at a ratio that follows the
// queue's fill: a fill above the target takes samples a little faster, one
// below a little slower, never more than kMaxSteer off the nominal ratio.
// So the device's clock and the machine's (the wall clock) may drift apart
// for as long as they like without the queue running dry or growing: the
// host adds only the small target depth to the machine's latency.
//
// A device whose clock is more than DeviceClock::kTolerance off the rate it
// claims (a driver that counts time roughly) is measured against the steady
// clock and its real rate used as the nominal one, so that the steering only
// has to follow drift.  Until the first measurement (a fraction of a second
// of the device's calls) the queue is kept kUnknownBlocks deeper, so that a
// clock that is far off cannot run it dry meanwhile.
//
// When the queue runs dry the device gets the last sample held (no click),
// and playing starts again once the target depth is back: never a large
// backlog built up first.  A backlog far over the target that stays (the
// device stalled and did not catch up) loses its oldest samples down to the
// target.
class DeviceFeed {
public:
    static constexpr double kMaxSteer = 0.005;
    static constexpr size_t kBlock = 64;        // the machine's block
    // The depth kept beyond one call's share (at the device's pace): 2.875
    // blocks, 8.3 ms of the card's stream, what a late hand-off may take
    // (the machine hands over two blocks at a time).
    static constexpr size_t kMargin = 184;
    static constexpr size_t kOverBlocks = 16;   // backlog that is cut back
    static constexpr size_t kUnknownBlocks = 4; // deeper while the clock is unknown

    // Rates in Hz; `frames` is the device's buffer, what one call fills.
    void configure(double source_hz, double device_hz, size_t frames);
    // The machine's stream changed its rate.
    void set_source_rate(double source_hz);

    // Fills `frames` samples of `out` from `queue`.  `now_ns` is a steady
    // clock (for the device's own clock and the queue's wait figures).
    void fill(AudioQueue& queue, int16_t* out, size_t frames, int64_t now_ns);

    // The fill the steering aims at, in samples of the machine's stream
    // waiting when the callback starts.
    size_t target() const {
        const size_t share = size_t(std::ceil(double(frames_) * nominal_ * clock_.correction()));
        return share + kMargin + (clock_.known() ? 0 : kUnknownBlocks * kBlock);
    }
    const DeviceClock& clock() const { return clock_; }
    // Nominal source samples per device frame, and the steering now (1 +-
    // kMaxSteer) and the device clock's correction (1 for a good clock).
    double nominal_step() const { return nominal_; }
    double steer() const { return steer_; }
    double correction() const { return clock_.correction(); }
    uint64_t underruns() const { return underruns_; }
    // Samples cut from backlogs (lost for good).
    uint64_t dropped() const { return dropped_; }
    // The part of dropped() cut from a backlog that built up while the
    // device stood still (a stall of more than kStallSeconds within the
    // last second).
    uint64_t dropped_stalled() const { return dropped_stalled_; }
    static constexpr double kStallSeconds = 0.1;

private:
    void fill_part(AudioQueue& queue, int16_t* out, size_t frames, int64_t now_ns);
    double source_hz_ = 22222, device_hz_ = 48000;
    size_t frames_ = 256;
    double nominal_ = 22222.0 / 48000;
    double steer_ = 1;
    double drift_ = 0;      // the steering's learnt part
    double smoothed_ = -1;  // the fill, averaged over a fraction of a second
    bool priming_ = true;
    // Interpolation state: the two source samples around the position, and
    // the position's fraction between them.
    int32_t prev_ = 0, next_ = 0;
    double frac_ = 0;
    std::vector<uint8_t> popped_;   // one call's samples from the queue
    std::vector<int32_t> window_;   // prev_, next_ and those, as levels
    DeviceClock clock_;
    uint64_t underruns_ = 0, dropped_ = 0, dropped_stalled_ = 0;
    int64_t last_call_ns_ = 0, last_stall_ns_ = 0;
};

}  // namespace host

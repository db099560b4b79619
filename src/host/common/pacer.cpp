// The machine held to the wall clock (see pacer.h).
#include "host/common/pacer.h"

#include <algorithm>

namespace host {

void Pacer::begin(Hooks& hooks, double seconds) {
    hooks_ = &hooks;
    if (seconds > 0) end_clock_ = static_cast<uint64_t>(seconds * static_cast<double>(pc::kPitHz) + 0.5);
}

void Pacer::reanchor() {
    if (!hooks_) return;
    wall_base_ = hooks_->wall_ns();
    clock_base_ = last_clock_;
}

uint64_t Pacer::wall_clock(int64_t now) const {
    const int64_t ns = now - wall_base_;
    return clock_base_ +
           static_cast<uint64_t>(static_cast<unsigned __int128>(ns < 0 ? 0 : ns) * pc::kPitHz / 1000000000u);
}

int64_t Pacer::wall_of(uint64_t clock) const {
    const uint64_t d = clock > clock_base_ ? clock - clock_base_ : 0;
    return wall_base_ + static_cast<int64_t>(static_cast<unsigned __int128>(d) * 1000000000u / pc::kPitHz);
}

bool Pacer::look_due(int64_t now) {
    const uint64_t generation = pc::screen_generation();
    if (generation == shown_generation_ || (looked_ && now - last_look_ < refresh_ns_)) return false;
    shown_generation_ = generation;
    looked_ = true;
    last_look_ = now;
    return true;
}

// Input, key repeat, the end of a timed run and the frame.  The frame is
// shown while the machine waits (`idle`), so that the time it takes comes out
// of a sleep instead of the program's time; a program that never waits still
// gets a frame shown now and then.
bool Pacer::service(uint64_t clock, int64_t now, bool idle) {
    bool input = hooks_->take_input(now);
    if (!close_sent_ && clock >= end_clock_) {
        close_sent_ = true;
        pc::inbox().request_close();
        input = true;  // the program has to hear of it now
    }
    if (idle || !looked_ || now - last_look_ >= kBusyPresentNs) hooks_->present(now);
    return input;
}

void Pacer::sleep(int64_t now, int64_t until) {
    hooks_->sleep(now, until);
    if (yield_every_ > 0) last_sleep_ = hooks_->wall_ns();
}

// Sleeps until the wall clock reaches machine time `target`, keeping input
// and frames going.  With `wake_on_input`, returns at the first input.
void Pacer::wait_until(uint64_t target, bool wake_on_input) {
    const int64_t until = wall_of(target);
    for (;;) {
        int64_t now = hooks_->wall_ns();
        const bool input = service(std::max(last_clock_, wall_clock(now)), now, true);
        if (input && wake_on_input) return;
        now = hooks_->wall_ns();
        if (now >= until) return;
        sleep(now, std::min(until, now + kLongestSleepNs));
    }
}

uint64_t Pacer::sync(uint64_t clock) {
    if (!hooks_) return std::max(clock, last_clock_);  // finished: the exit handlers run on
    if (!anchored_) {
        anchored_ = true;
        wall_base_ = hooks_->wall_ns();
        last_sleep_ = wall_base_;
        clock_base_ = clock;
    }
    if (clock < last_clock_) clock = last_clock_;
    last_clock_ = clock;
    if (clock - last_wall_check_ < kWallCheck && last_wall_check_ != 0) return clock;
    last_wall_check_ = clock;
    const int64_t now = hooks_->wall_ns();
    const uint64_t wall = wall_clock(now);
    bool slept = clock > wall + kAheadSlack;
    if (slept) {
        wait_until(clock, false);
    } else {
        service(clock, now, false);
        if (yield_every_ > 0 && now - last_sleep_ >= yield_every_) {
            sleep(now, now);
            slept = true;
        }
    }
    // The machine keeps its own time while it is less than kBehindSlack
    // behind the wall clock: the small overruns of native work and of the
    // host itself are made up by the next sleep, so the program's timing is
    // what its own costs make it, as on the virtual clock.  Further behind
    // (a slow host, a long hold-up), it catches up at once.
    // (Without a sleep the wall clock has hardly moved since it was read.)
    const uint64_t wall_after = slept ? wall_clock(hooks_->wall_ns()) : wall;
    const uint64_t result = wall_after > clock + kBehindSlack ? wall_after : clock;
    last_clock_ = result;
    return result;
}

uint64_t Pacer::idle_until(uint64_t deadline) {
    if (!hooks_) return std::max(deadline, last_clock_);
    if (!anchored_) return sync(deadline);
    // A machine with nothing planned may name a deadline far away; sleep a
    // second at most and let it ask again.
    if (deadline > last_clock_ + pc::kPitHz) deadline = last_clock_ + pc::kPitHz;
    const int64_t now = hooks_->wall_ns();
    const uint64_t wall = wall_clock(now);
    uint64_t result;
    if (deadline <= wall + kAheadSlack) {
        // Within the slack the machine jumps to its deadline at once; the
        // sleep comes when it is further ahead.  Input still breaks in.
        const uint64_t reached = std::max(last_clock_, wall);
        const bool input = service(reached, now, true);
        result = input ? reached : std::max(deadline, last_clock_);
    } else {
        wait_until(deadline, true);
        result = std::max(last_clock_, wall_clock(hooks_->wall_ns()));
    }
    last_clock_ = result;
    return result;
}

}  // namespace host

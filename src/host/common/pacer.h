// The machine held to the wall clock, for the hosts that run in real time
// (the window and the browser page).  The machine calls `sync` at its PC
// calls; the pacer lets it run a few milliseconds ahead of the wall clock and
// then sleeps until the wall clock has caught up, so that the host wakes a
// couple of hundred times a second rather than at every device event.  While
// it waits, and now and then while the machine is busy, the host is given
// its turn (`Hooks`): input, key repeat, the frame.  The pacer also ends a
// timed run and decides when the host looks at the machine's picture.
//
// Wall time is in nanoseconds of the host's monotonic clock; machine time in
// the PIT's clocks.
#pragma once

#include <cstdint>

#include "host/common/peripherals.h"
#include "pc/machine.h"

namespace host {

class Pacer : public pc::Host {
public:
    // The machine may run this far ahead of the wall clock before the host
    // sleeps; it then sleeps until the wall clock has caught up with it.  The
    // program cannot tell (its time is the machine's), and a sleep every few
    // milliseconds costs far less than one at every device event.
    static constexpr uint64_t kAheadSlack = pc::ms_to_clocks(4);
    // The machine may fall this far behind the wall clock before it is made
    // to catch up.
    static constexpr uint64_t kBehindSlack = pc::ms_to_clocks(20);
    // Reading the wall clock at every PC call is wasted work; half a
    // millisecond of machine time between looks is plenty (the machine may
    // then be that much further ahead before it sleeps, well inside what
    // nobody can tell).
    static constexpr uint64_t kWallCheck = pc::kPitHz / 2000;
    // A program that does not wait for this long gets a frame shown anyway.
    static constexpr int64_t kBusyPresentNs = 100'000'000;
    // Longest single sleep, so that input and frames keep flowing while the
    // machine waits.
    static constexpr int64_t kLongestSleepNs = 10'000'000;

    // What the host does for the pacer.
    class Hooks {
    public:
        // The wall clock now.
        virtual int64_t wall_ns() = 0;
        // Sleeps from `now` until `until` (at most; `until` == `now` only
        // gives the platform its turn).
        virtual void sleep(int64_t now, int64_t until) = 0;
        // Takes the input that has come (events, the pointer, key repeat).
        // True when there was some: a machine waiting for input goes on.
        virtual bool take_input(int64_t now) = 0;
        // A frame may be shown now (see `look_due`).
        virtual void present(int64_t now) = 0;

    protected:
        ~Hooks() = default;
    };

    // Pacing starts: the host is open and `hooks` are its part.  A run of
    // `seconds` > 0 of machine time is then asked to close, as a closed
    // window does.
    void begin(Hooks& hooks, double seconds);
    // The host has closed: the machine runs on without the wall clock (its
    // exit handlers).
    void end() { hooks_ = nullptr; }
    // A machine that has not slept for `ns` of wall time is made to give the
    // platform its turn anyway (0: never).
    void set_yield_every(int64_t ns) { yield_every_ = ns; }
    // The machine stood still (the host held it inside a call): the wall
    // clock starts again from the machine's time, so the program never sees
    // the gap.
    void reanchor();

    // One look at the picture a display refresh at most, as a monitor scans
    // it (a frame finished just after a look waits for the next, as it would
    // for the next refresh), and only when something may have changed on the
    // screen.  True when the host looks now.
    bool look_due(int64_t now);
    // The display refreshes every `ns`.
    void set_refresh(int64_t ns) { refresh_ns_ = ns; }
    // The next look takes the picture whether it changed or not (the window
    // changed).
    void look_again() { shown_generation_ = UINT64_MAX; }

    // True once a timed run has been asked to close.
    bool run_ended() const { return close_sent_; }

    // Where machine time and wall time were anchored, and the machine time
    // last given back.
    int64_t anchor_wall() const { return wall_base_; }
    uint64_t anchor_clock() const { return clock_base_; }
    uint64_t last_clock() const { return last_clock_; }
    // The machine time that wall time `now` stands for.
    uint64_t clock_at(int64_t now) const { return wall_clock(now); }

    uint64_t sync(uint64_t clock) override;
    uint64_t idle_until(uint64_t deadline) override;
    // The printer's paper is "kestrion.prn" in the game's folder; COM1 is the
    // terminal.
    bool printer_out(uint8_t byte) override { return peripherals_.print(byte); }
    void serial_out(int port, uint8_t byte) override { peripherals_.serial(port, byte); }

private:
    uint64_t wall_clock(int64_t now) const;
    int64_t wall_of(uint64_t clock) const;
    bool service(uint64_t clock, int64_t now, bool idle);
    void sleep(int64_t now, int64_t until);
    void wait_until(uint64_t target, bool wake_on_input);

    Hooks* hooks_ = nullptr;
    bool anchored_ = false;
    int64_t wall_base_ = 0;
    uint64_t clock_base_ = 0;
    uint64_t last_clock_ = 0;
    uint64_t last_wall_check_ = 0;
    int64_t yield_every_ = 0;
    int64_t last_sleep_ = 0;
    uint64_t end_clock_ = UINT64_MAX;
    bool close_sent_ = false;

    bool looked_ = false;
    int64_t last_look_ = 0;
    int64_t refresh_ns_ = 16'666'667;
    uint64_t shown_generation_ = UINT64_MAX;

    Peripherals peripherals_{"kestrion.prn"};
};

}  // namespace host

// Timer ticks through the BIOS time of day, waits by polling them, and the
// frame pacer.  The pacer counts the frames that fall into one tick; the one
// that reaches the limit waits for the next tick, and a self-calibrating
// empty loop spreads the frames evenly over the tick.

#include "svcs/tick.h"

#include "pc/dos.h"
#include "svcs/kbd.h"

int16_t frame_pace_limit = 2;
int32_t frame_pace_credit = 0;

static uint16_t next_last = 0;     // what tick_next returned last
static uint16_t pace_last = 0;     // tick at the end of the previous frame
static int16_t pace_frames = 0;    // frames counted in this tick
static int32_t pace_spin = 0;      // empty-loop iterations per frame

uint32_t tick_now32() {
    REGS r{};
    r.h.ah = 0x00;
    int86(0x1A, &r, &r);
    return (static_cast<uint32_t>(r.x.cx) << 16) | r.x.dx;
}

uint16_t tick_now() { return static_cast<uint16_t>(tick_now32() & 0xFFFF); }

uint16_t tick_next() {
    uint16_t now;
    do {
        now = tick_now();
    } while (now == next_last);
    next_last = now;
    return now;
}

void tick_wait(int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        tick_next();
        kbd_hit();
    }
}

uint16_t frame_pace() {
    uint16_t now = tick_now();
    if (now == pace_last) {
        pace_frames = static_cast<int16_t>(pace_frames + 1);
        if (pace_frames >= frame_pace_limit) {
            do {
                now = tick_now();
                pace_spin += 5;
            } while (now == pace_last);
            pace_spin += 100;
            pace_frames = 0;
        }
    } else {
        // A tick that ended before the limit was reached: the loop is too
        // long for this machine; shrink it by a fifth (multiply first).
        if (pace_frames < frame_pace_limit)
            pace_spin = static_cast<int32_t>((static_cast<int64_t>(pace_spin) * 4) / 5);
        pace_frames = 0;
    }
    int32_t delta = pace_spin - frame_pace_credit;
    frame_pace_credit = 0;
    if (delta > 0) spin_loop(static_cast<uint32_t>(delta));
    pace_last = now;
    return now;
}

int32_t frame_pace_spin() { return pace_spin; }
int16_t frame_pace_frames() { return pace_frames; }
void frame_pace_set_spin(int32_t spin) { pace_spin = spin < 0 ? 0 : spin; }

void tick_reset_state() {
    next_last = 0;
    pace_last = 0;
    pace_frames = 0;
    pace_spin = 0;
    frame_pace_limit = 2;
    frame_pace_credit = 0;
}

// BIOS timer ticks (about 18.2 a second), waits, and the frame pacer.
#pragma once

#include <cstdint>

// Frames allowed per tick (2).
extern int16_t frame_pace_limit;
// Busy-loop iterations that other work has already spent since the last
// frame; frame_pace takes them off its spin and zeroes the credit.
extern int32_t frame_pace_credit;

uint16_t tick_now();     // low 16 bits of the tick count
uint32_t tick_now32();   // the whole count
uint16_t tick_next();    // wait for a tick other than the one returned last
void tick_wait(int16_t n);  // n times tick_next + kbd_hit
uint16_t frame_pace();   // once per frame, after it has been drawn

// The pacer's calibrated spin and the frames counted in the current tick,
// for diagnostics.
int32_t frame_pace_spin();
int16_t frame_pace_frames();
// Starts the calibration from a given spin (diagnostics and tests).
void frame_pace_set_spin(int32_t spin);
// Puts the tick and pacer state back as at the start of a run (used when a
// fresh machine is started in the same process).
void tick_reset_state();

// Program flow: start-up, the logo, the outer loop, the start of a game and
// of a wave, and one game frame.
#pragma once

#include <cstdint>

// The program proper; never returns (it ends through svcs_abort).
[[noreturn]] void program_main();
void initonce();
void splash_open();
void splash_close();
// A new game: score, ships and wave back to their start, on the game screen.
void game_reset();
// The start of the next wave, unless one is in progress: its parameters and
// rings, a new ship, no objects, the shots expired.  During a wave it only
// asks for a redraw of the status display.
void wave_setup();
// One pass of the game loop.
void game_frame();
// The updates of one pass, in the order in which they are drawn: stars,
// particles, ship, shots, fortress, objects, status line.
void game_frame_updates();
// BIOS tick count when the logo had faded in.
extern uint32_t logo_start_time;

// Program flow: start-up, the logo, the outer loop and one game frame.
#pragma once

#include <cstdint>

// The program proper; never returns (it ends through svcs_abort).
[[noreturn]] void program_main();
void initonce();
void splash_open();
void splash_close();
// One pass of the game loop.
void game_frame();
// The updates of one pass, in the order in which they are drawn: stars,
// particles, ship, shots, fortress, objects, status line.
void game_frame_updates();
// BIOS tick count when the logo had faded in.
extern uint32_t logo_start_time;

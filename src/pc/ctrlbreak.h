// Ctrl-C and Ctrl-Break as the program sees them.  Ctrl-C typed in the
// terminal (pc::ctrl_c, machine.h) reaches the program as int 23h when the
// machine next settles (within a few dozen microseconds of machine time);
// Ctrl-Break (from the BIOS keyboard handler) as int 1Bh at the next PC call.  The
// default int 1Bh handler passes the break on to DOS, which raises int 23h;
// the default int 23h handler ends the program through the standard exit, so
// the exit handlers run.  A program that installs its own handlers only sees
// them called.
#pragma once

namespace pc {

// Ctrl-Break pressed: int 1Bh at the next PC call.  Safe to call from any
// code of the model (and from a signal handler).
void ctrl_break();

// The exit status that the default int 23h handler ends the program with.
constexpr int kCtrlCExitStatus = 0;

}  // namespace pc

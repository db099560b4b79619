// Starting the machine for an executable: the host the options ask for (a
// window, or headless on a virtual clock), the PC model on it, and the ways
// out (a closed window, the end of a script, Ctrl-C, the captures).
#pragma once

#include "host/common/options.h"

namespace host {

// Opens the host and starts the PC model with the program's close handler.
// Returns 0 when the machine runs; otherwise the exit status, after a
// message that begins with `program` on standard error.
int start_machine(const Options& options, const char* program);

}  // namespace host

// Inside the PC model: what tests reach besides the host's face (machine.h)
// and the devices' own headers.  The program never includes it.
#pragma once

namespace pc {

// Sets (or, with a null value, removes) a variable of the DOS environment,
// as SET at the DOS prompt would before the program starts.
void dos_setenv(const char* name, const char* value);

}  // namespace pc

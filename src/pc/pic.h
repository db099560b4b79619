// Inside the PC model: the two interrupt controllers as the machine core
// delivers their requests (raise_irq and lower_irq of bus.h set them).
#pragma once

#include "pc/bus.h"

namespace pc {

// The line the controllers present now, or -1.
int pic_next_line();
// The CPU takes `line`: its request becomes in service (on the slave, the
// master's cascade line too).
void pic_acknowledge(int line);
// Ends the service of `line` as an end of interrupt would.
void pic_eoi_line(int line);
// The vector that the controllers give for `line`.
int pic_line_vector(int line);

}  // namespace pc

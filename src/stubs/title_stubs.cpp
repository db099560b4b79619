// Placeholder for the input-device question until it exists: the question
// keeps the current device.  Each gives way to a real definition.

#include "vgaprn/askinp.h"

#define WEAK __attribute__((weak))

WEAK int16_t askinp(int16_t current, uint16_t) { return current < 1 ? 1 : current > 3 ? 3 : current; }
WEAK int16_t askinp_all(int16_t current) { return askinp(current, 0x70); }

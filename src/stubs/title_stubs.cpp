// Placeholders for the screen save and the input-device question until they
// exist: nothing is saved, and the question keeps the current device.  Each
// gives way to a real definition.

#include "assets/vgazip.h"
#include "vgaprn/askinp.h"

#define WEAK __attribute__((weak))

WEAK uint8_t* vgazip(uint16_t, uint16_t, uint16_t, uint16_t) { return nullptr; }
WEAK void vgazip_restore(uint8_t*) {}
WEAK int16_t askinp(int16_t current, uint16_t) { return current < 1 ? 1 : current > 3 ? 3 : current; }
WEAK int16_t askinp_all(int16_t current) { return askinp(current, 0x70); }

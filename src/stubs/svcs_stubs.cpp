// Placeholders for the joystick services until they exist: no joystick.
// Each gives way to a real definition.

#include "svcs/joy.h"

#define WEAK __attribute__((weak))

WEAK int16_t joy_enabled = 0;
WEAK int16_t joy_x = 0;
WEAK int16_t joy_y = 0;
WEAK uint8_t joy_buttons = 0xF0;

WEAK void joy_init() {}
WEAK void joy_read_raw() {}
WEAK int16_t joy_read() { return joy_y; }
WEAK void joy_toggle() {}
WEAK void joy_calibrate() {}

// The question which device steers the ship.
#pragma once

#include <cstdint>

// The chosen device (1 keyboard, 2 mouse, 3 joystick), or -1 when the
// question was cancelled.  flags: 10h keyboard, 20h mouse, 40h joystick.
int16_t askinp(int16_t current, uint16_t flags);
int16_t askinp_all(int16_t current);

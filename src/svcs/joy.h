// The analogue joystick on the game port and its calibration file.
#pragma once

#include <cstdint>

extern int16_t joy_enabled;
extern int16_t joy_x, joy_y;
extern uint8_t joy_buttons;  // port byte as last read; bits 4, 5 = buttons 1, 2 (0 = pressed)

void joy_init();
void joy_read_raw();
int16_t joy_read();
void joy_toggle();
void joy_calibrate();

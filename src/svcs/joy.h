// The analogue joystick on the game port and its calibration file.
#pragma once

#include <cstdint>

extern int16_t joy_enabled;
extern int16_t joy_x, joy_y;
extern uint8_t joy_buttons;  // port byte as last read; bits 4, 5 = buttons 1, 2 (0 = pressed)
// The values of the reading before the last one: a button press is a bit
// clear in joy_buttons and set in joy_prev_buttons.
extern int16_t joy_prev_x, joy_prev_y;
extern uint8_t joy_prev_buttons;

void joy_init();
void joy_read_raw();
int16_t joy_read();
void joy_toggle();
void joy_calibrate();

// The calibration and settings, as kept in "joystick.ksn".
struct JoySettings {
    int16_t left, right, top, bottom;  // raw counts at the stops
    int16_t centre_x, centre_y;        // raw counts at rest
    int16_t x_range, y_range;          // scaled positions run 0 .. range - 1
    int16_t axes;                      // axes timed, bits 0 and 1 of the port
    uint16_t port;                     // game port address from the file
    int16_t poll_limit;                // most polls of the port in one reading
    int16_t calibrated;
};
extern JoySettings joy_settings;
// Raw counts of the last reading per axis, -1 when the axis never finished.
extern int16_t joy_raw[2];

// The port the readings use: ZAM_JOYSTICK=pXXX (hexadecimal) when it is set
// and well formed, else the file's.
uint16_t joy_port();
// Puts the settings in order: stops sorted around the centre, at least 10
// counts apart, ranges of 100 when none is given.
void joy_normalise(JoySettings& s);
// The calibration on the text screen, without the mode changes around it.
void joy_quick_calibration();
// The settings as at start, before the file is read.
void joy_defaults();
// Writes "joystick.ksn" (the exit handler), whole or not at all; never over
// a file that was there but could not be read.
void joy_save();
// Forgets that the file was read (part of joy_reset_state).
void joy_file_reset();
// Forgets everything, as before the first joy_init (a fresh machine started
// in the same process).
void joy_reset_state();

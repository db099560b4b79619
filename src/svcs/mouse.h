// The mouse driver and the software pointer of the 256-colour screens.
#pragma once

#include <cstdint>

extern int16_t mouse_x, mouse_y;
extern uint16_t mouse_buttons;  // bit 0 left, bit 1 right
extern uint8_t* mouse_vga_savebuf;
// FFh once a mouse was found, 0 without a driver or a mouse.
extern uint8_t mouse_present;
// The motion that the last mouse_motion read, in mickeys.
extern int16_t mouse_mickeys_x, mouse_mickeys_y;

void mouse_init();
void mouse_read();
void mouse_set(int16_t x, int16_t y);
void mouse_motion();
void mouse_show();
void mouse_hide();
void mouse_update();
void mouse_moveto(int16_t x, int16_t y);
int16_t mouse_input();
void mouse_click_key(int16_t code);
void mouse_vga();
// Where the pointer is on the 320 x 200 screen (its top-left pixel) as the
// last update placed it: the driver's position halved across and kept
// whole on the screen.
void mouse_pointer_at(int16_t* x, int16_t* y);

// Puts the module back as at the start of a run (not initialised, no
// pointer, no save buffer), for a fresh machine started in the same process.
void mouse_reset_state();

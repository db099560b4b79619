// Placeholders for the mouse and joystick services until they exist: no
// mouse driver and no joystick.  Each gives way to a real definition.

#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"

#define WEAK __attribute__((weak))

WEAK int16_t mouse_x = 0;
WEAK int16_t mouse_y = 0;
WEAK uint16_t mouse_buttons = 0;
WEAK uint8_t* mouse_vga_savebuf = nullptr;

WEAK void mouse_init() {}
WEAK void mouse_read() {}
WEAK void mouse_set(int16_t, int16_t) {}
WEAK void mouse_motion() {}
WEAK void mouse_show() {}
WEAK void mouse_hide() {}
WEAK void mouse_update() {}
WEAK void mouse_moveto(int16_t, int16_t) {}
// Without a mouse, a poll step reports only the keyboard.
WEAK int16_t mouse_input() { return kbd_hit(); }
WEAK void mouse_click_key(int16_t) {}
WEAK void mouse_vga() {}

WEAK int16_t joy_enabled = 0;
WEAK int16_t joy_x = 0;
WEAK int16_t joy_y = 0;
WEAK uint8_t joy_buttons = 0xF0;

WEAK void joy_init() {}
WEAK void joy_read_raw() {}
WEAK int16_t joy_read() { return joy_y; }
WEAK void joy_toggle() {}
WEAK void joy_calibrate() {}

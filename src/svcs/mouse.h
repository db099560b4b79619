// The mouse driver and the software pointer of the 256-colour screens.
#pragma once

#include <cstdint>

extern int16_t mouse_x, mouse_y;
extern uint16_t mouse_buttons;  // bit 0 left, bit 1 right
extern uint8_t* mouse_vga_savebuf;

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

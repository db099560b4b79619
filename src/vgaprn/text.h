// Text output into the 320 x 200 draw target.
#pragma once

#include <cstdint>

extern uint16_t vgaprn_x, vgaprn_y;
extern int16_t vgaprn_fg, vgaprn_bg, vgaprn_shade;
extern uint8_t vgaprn_opaque;

int16_t vgaprn_putc(int16_t c);
int16_t vgaprn_puts(const char* text);
int16_t vgaprn_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint16_t vgaprn_gotoxy(int16_t column, int16_t row);
int16_t vgaprn_textlen(const char* text);
void vgaprn_cls(int16_t colour);
void vgaprn_scale(int16_t xs, int16_t ys);
void vgaprn_shadowed();
void vgaprn_plain();
void vgaprn_push();
void vgaprn_pop();
int16_t vgaprn_blink(int16_t c, int16_t on_ticks, int16_t off_ticks, int16_t (*poll)());
int16_t vgaprn_getline(char* buffer, int16_t length, uint16_t flags, int16_t (*waiting)(),
                       int16_t (*read)(), int16_t (*poll)());

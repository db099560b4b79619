// Text output into the draw target: the current font and its selection, the
// glyph painter, strings with control characters and colour escapes,
// formatted output, cells, shadowed text, the stack of saved text states, the
// blinking cursor and the one-line editor.
#pragma once

#include <cstdint>

#include "svcs/target.h"

struct vgaprn_shapefont;

// The text state.
extern uint16_t vgaprn_x, vgaprn_y;       // top-left corner of the next glyph
extern int16_t vgaprn_fg;                 // -1: a random colour for each glyph
extern int16_t vgaprn_bg, vgaprn_shade;
extern uint16_t vgaprn_rand_lo, vgaprn_rand_hi;
extern uint8_t vgaprn_opaque;
extern uint16_t vgaprn_xscale, vgaprn_yscale;
extern int16_t vgaprn_escapes;
extern int16_t vgaprn_shadow;
// The 16 colours that shape-font pixels 0..15 are drawn in.
extern uint8_t vgaprn_colormap[16];
// The function that draws one character; every text call goes through it.
extern int16_t (*vgaprn_painter)(int16_t c);

// The current font, as the font calls below set it.
extern int16_t vgaprn_font_kind;  // 0 none yet, 1 text font, 2 shape font
extern char** vgaprn_textfont;
extern vgaprn_shapefont* vgaprn_shapefont_current;
extern int16_t vgaprn_cell_width, vgaprn_cell_height, vgaprn_first, vgaprn_count;
extern int16_t vgaprn_upper;

// Selecting a font: a table of text lines (prepared in place the first time),
// the built-in 6 x 8 font, or a shape font (loaded first when it is not yet
// and a name is given).  Each sets the colours back as vgaprn_reset_colours.
void vgaprn_font_text(char** table);
void vgaprn_font_builtin();
void vgaprn_font_shapes(vgaprn_shapefont* record, const char* name);

// The two painters.
int16_t vgaprn_paint_plain(int16_t c);
int16_t vgaprn_paint_shadowed(int16_t c);
// Colours after a font is selected: background 0, foreground 15, secondary
// 8, random range 7..8, transparent.
void vgaprn_reset_colours();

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

// Flags of vgaprn_getline.
enum : uint16_t {
    GETLINE_LETTERS = 0x0001,
    GETLINE_DIGITS = 0x0002,
    GETLINE_OTHERS = 0x0004,
    GETLINE_BLANK = 0x0008,
    GETLINE_UPPER = 0x0100,
    GETLINE_LOWER = 0x0200,
    GETLINE_HIDDEN = 0x0400,
    GETLINE_FULL_ENDS = 0x0800,
    GETLINE_AT_END = 0x1000,
    GETLINE_REPLACE = 0x2000,
    GETLINE_OVERWRITE = 0x4000,
};
// Edits `buffer` (room for length + 2 bytes) as a one-line field at the
// cursor.  Null functions stand for kbd_hit / kbd_getkey / kbd_hit.
int16_t vgaprn_getline(char* buffer, int16_t length, uint16_t flags, int16_t (*waiting)(),
                       int16_t (*read)(), int16_t (*poll)());

// Puts the text state back as at the start of a run (fresh machine in the
// same process: tests).
void vgaprn_reset_state();

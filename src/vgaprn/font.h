// Fonts of the 256-colour screens: the built-in 6 x 8 text font (kind 1, a
// table of text lines) and shape fonts loaded from files (kind 2).
#pragma once

#include <cstdint>

// A shape font.  Each glyph is width (16 bits), height (16 bits), then
// width x height pixel bytes, row by row; a pixel is an index into
// vgaprn_colormap.
struct vgaprn_shapefont {
    uint8_t loaded;        // 0 until loaded, then 1
    int16_t cell_width;
    int16_t cell_height;
    int16_t count;         // glyph slots
    int16_t first;         // code of the character in slot 0
    int16_t upper;         // non-zero: text is drawn in upper case
    uint8_t** shapes;      // `count` glyphs, null where a character has none
};

// The built-in text font: header lines, then 96 glyphs for codes 32..127,
// prepared in place the first time it is selected.
extern char* vgaprn_font6x8[];

// Whether a glyph of a shape font advances by its own width rather than the
// cell width; the P record of a .ktf file sets it as the font is loaded.
extern uint8_t vgaprn_proportional;

void vgaprn_font_load(vgaprn_shapefont* record, const char* name);
void loadktf(vgaprn_shapefont* record, const char* name);
void vgaprn_font_free(vgaprn_shapefont* record);

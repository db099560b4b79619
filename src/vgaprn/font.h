// Fonts of the 256-colour screens: the built-in 6 x 8 text font and fonts
// loaded from files.
#pragma once

#include <cstdint>

// A font loaded from shape files; its layout belongs to the font loader.
struct vgaprn_shapefont;

// The built-in text font: a table of text lines, prepared in place.
extern char* vgaprn_font6x8[];

void vgaprn_font_text(char** table);
void vgaprn_font_builtin();
void vgaprn_font_shapes(vgaprn_shapefont* record, const char* name);
void vgaprn_font_load(vgaprn_shapefont* record, const char* name);
void loadktf(vgaprn_shapefont* record, const char* name);
void vgaprn_font_free(vgaprn_shapefont* record);

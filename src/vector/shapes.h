// Vector shapes and stroke text.  Every routine draws through vec_line (set
// = 1) or vec_unline (set = 0), so the dirty band always covers what changed.
#pragma once

#include <cstdint>

struct Object;  // object pool record (world/object.h)

// A loaded stroke font: a 96-entry index for the codes 32..127 (offset of the
// character's stroke count in `data`, 0xFFFF for none) and the whole file.
struct VecFont {
    uint16_t* index;
    uint8_t* data;
    uint16_t length;
};

// The game's stroke font, loaded at start-up from "ksnf4.f".
extern VecFont vec_font;

// Ship outline and, with thrust != 0, its flame; x, y in world units.
void ship_draw(int16_t x, int16_t y, int16_t heading, int16_t thrust, int set);
// A player shot's diamond; x, y in world units.
void shot_draw(int16_t x, int16_t y, int set);
// The fortress cannon at the screen centre; direction 0..79.
void cannon_draw(int16_t direction, int set);
// A hunter, shell or spark as rays from its centre.
void object_draw(const Object* object, int set);
// One spare-ship icon of the status display; x, y in pixels.
void life_icon_draw(int16_t x, int16_t y, int set);

// Loads a stroke font and makes it the one vec_glyph and vec_text draw with
// (advance 10 pixels).  A missing file ends the program (code 30), memory
// shortage too (code 10).
void font_load(VecFont* font, const char* name);
// Selects a loaded font for stroke text, with its character advance.
void vec_font_use(VecFont* font, int16_t advance);
// One character's strokes, set form only.
void vec_glyph(int16_t x, int16_t y, int code);
// A zero-terminated text; x is the centre of the first character's cell.
void vec_text(int16_t x, int16_t y, const char* text);

// Text output into the draw target: the selection of the current font, the
// glyph painters, strings with control characters and colour escapes,
// formatted output, cells, the stack of saved text states and the blinking
// cursor.  The line editor is in getline.cpp.

#include "vgaprn/text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "world/random.h"
#include "pc/dos.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vgaprn/font.h"

// Draws text at a moving pixel position, with all settings held in globals. vgaprn_puts deals with
// backspace and line ends and passes other bytes to the current painter; vgaprn_paint_plain
// interprets the escapes, draws through the routine for the selected kind of font and moves the
// position on. A font has to be selected first, and since that resets the colours, colours are set
// afterwards. Unfinished escapes are remembered between calls, so a sequence may be split over
// several strings. The state stack and the blinking cursor work on the same globals and put back
// what they change, except that the cursor leaves proportional spacing off.
uint16_t vgaprn_x = 0, vgaprn_y = 0;
// The value -1 asks for a random colour between vgaprn_rand_lo and vgaprn_rand_hi, drawn anew for
// each character of a kind-1 font.
int16_t vgaprn_fg = 15;
int16_t vgaprn_bg = 0;
int16_t vgaprn_shade = 8;
uint16_t vgaprn_rand_lo = 7, vgaprn_rand_hi = 8;
uint8_t vgaprn_opaque = 0;
uint16_t vgaprn_xscale = 0, vgaprn_yscale = 0;
int16_t vgaprn_escapes = 1;
int16_t vgaprn_shadow = 0;
uint8_t vgaprn_colormap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
int16_t (*vgaprn_painter)(int16_t c) = vgaprn_paint_plain;

// 0 means no font is selected, 1 a table of text lines and 2 a shape font; for 1 and 2 the
// matching pointer below is set and the other is null.
int16_t vgaprn_font_kind = 0;
char** vgaprn_textfont = nullptr;
vgaprn_shapefont* vgaprn_shapefont_current = nullptr;
// Copied from the font when it is selected, so a change to the metrics of a record shows only
// after it is selected again.
int16_t vgaprn_cell_width = 0, vgaprn_cell_height = 0, vgaprn_first = 0, vgaprn_count = 0;
int16_t vgaprn_upper = 0;

namespace {

// Kept from one call to the next, so that a string starting with an escape parameter is still
// understood as such.
int16_t last_char = 32;     // the last byte string output handled
int16_t escape_pending = 0;  // the escape waiting for its parameter

// Escape 4's second parameter is pending under its own code.
constexpr int16_t kEscapeRow = 0x104;

// The cell metrics are not saved, because vgaprn_pop gets them back by selecting the font again.
struct SavedState {
    int16_t kind;
    uint16_t x, y, xscale, yscale;
    int16_t escapes, shade, fg, bg;
    uint8_t opaque, proportional;
    uint16_t rand_lo, rand_hi;
    int16_t (*painter)(int16_t);
    char** textfont;
    vgaprn_shapefont* shapefont;
};
constexpr int kStackDepth = 5;
SavedState stack[kStackDepth];
// The number of states held, which is also the slot the next push uses while there is room.
int depth = 0;

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void vgaprn_reset_colours() {
    vgaprn_bg = 0;
    vgaprn_fg = 15;
    vgaprn_shade = 8;
    vgaprn_rand_lo = 7;
    vgaprn_rand_hi = 8;
    vgaprn_opaque = 0;
}

// Brings the text state back to its starting values. The mark in a prepared font table is left
// alone, so selecting that font again does not convert its glyphs a second time.
void vgaprn_reset_state() {
    vgaprn_target_reset();
    vgaprn_x = vgaprn_y = 0;
    vgaprn_reset_colours();
    vgaprn_xscale = vgaprn_yscale = 0;
    vgaprn_escapes = 1;
    vgaprn_proportional = 0;
    vgaprn_shadow = 0;
    for (int i = 0; i < 16; ++i) vgaprn_colormap[i] = uint8_t(i);
    vgaprn_painter = vgaprn_paint_plain;
    vgaprn_font_kind = 0;
    vgaprn_textfont = nullptr;
    vgaprn_shapefont_current = nullptr;
    vgaprn_cell_width = vgaprn_cell_height = vgaprn_first = vgaprn_count = 0;
    vgaprn_upper = 0;
    last_char = 32;
    escape_pending = 0;
    depth = 0;
}

// --- selecting a font ------------------------------------------------------

void vgaprn_font_text(char** table) {
    if (table == nullptr) return;
    vgaprn_font_kind = 1;
    vgaprn_textfont = table;
    vgaprn_shapefont_current = nullptr;
    // A scale of 0 means that none was chosen yet; one set earlier survives a change of font.
    if (vgaprn_xscale == 0) {
        vgaprn_xscale = 1;
        vgaprn_yscale = 1;
    }
    vgaprn_cell_width = static_cast<int16_t>(std::atol(table[1]));
    vgaprn_cell_height = static_cast<int16_t>(std::atol(table[2]));
    vgaprn_first = static_cast<int16_t>(std::atol(table[3]));
    vgaprn_count = static_cast<int16_t>(std::atol(table[4]));
    vgaprn_upper = std::strchr(table[5], 'U') != nullptr ? 1 : 0;
    vgaprn_reset_colours();
    // Converting twice would go wrong, since the blanks are zero bytes by then and strlen would
    // stop at the first of them.
    if (table[0][0] == 'I') return;
    // Prepared once: background, foreground and secondary pixels become the
    // bytes 0, 1 and 2; other characters keep their value.
    table[0][0] = 'I';
    for (int i = 0; i < vgaprn_count; ++i) {
        char* g = table[10 + i];
        // The length is taken once, before the first change: turning a blank into a zero byte
        // would otherwise end the string early.
        for (size_t j = 0, n = std::strlen(g); j < n; ++j) {
            if (g[j] == ' ')
                g[j] = 0;
            else if (g[j] == '*')
                g[j] = 1;
            else if (g[j] == '.')
                g[j] = 2;
        }
    }
}

void vgaprn_font_builtin() { vgaprn_font_text(vgaprn_font6x8); }

void vgaprn_font_shapes(vgaprn_shapefont* record, const char* name) {
    if (record == nullptr) return;
    // Loads the font on first use. vgaprn_pop passes no name, so going back to an earlier font
    // never reads files.
    if (record->loaded == 0 && name != nullptr) vgaprn_font_load(record, name);
    vgaprn_font_kind = 2;
    vgaprn_textfont = nullptr;
    vgaprn_shapefont_current = record;
    vgaprn_cell_width = record->cell_width;
    vgaprn_cell_height = record->cell_height;
    vgaprn_first = record->first;
    vgaprn_count = record->count;
    vgaprn_upper = record->upper != 0 ? 1 : 0;
    vgaprn_reset_colours();
}

// --- the plain painter ------------------------------------------------------

namespace {

// Kind-1 glyph `g` (w x h prepared bytes) at (x0, y0).  Pixels that fall
// outside the target are left out, so a cursor near an edge cannot write
// past the target's memory.
void paint_text_glyph(const uint8_t* g, int w, int h, uint8_t colour) {
    uint8_t* target = vgaprn_target_pixels();
    if (target == nullptr) return;
    const int tw = vgaprn_target_width, th = vgaprn_target_height;
    const int x0 = vgaprn_x, y0 = vgaprn_y;
    const int xs = vgaprn_xscale, ys = vgaprn_yscale;
    const uint8_t bg = uint8_t(vgaprn_bg), shade = uint8_t(vgaprn_shade);
    const bool opaque = vgaprn_opaque != 0;
    // The unscaled case is handled on its own, so that it needs one edge calculation per row
    // instead of tests for each pixel.
    if (xs == 1 && ys == 1) {
        for (int i = 0; i < h; ++i) {
            const int ty = y0 + i;
            if (ty >= th) break;
            uint8_t* row = target + ty * tw;
            const uint8_t* src = g + i * w;
            // Clips at the right edge: at x 316 on a 320 wide target, a 6 wide glyph draws 4
            // columns. Starting beyond the edge makes the count negative, and the loops do
            // nothing.
            const int n = x0 + w <= tw ? w : tw - x0;
            if (opaque) {
                // In opaque mode secondary pixels take the foreground colour as well; the shade is
                // used only when the background is left untouched.
                for (int j = 0; j < n; ++j) row[x0 + j] = src[j] != 0 ? colour : bg;
            } else {
                for (int j = 0; j < n; ++j) {
                    if (src[j] == 1)
                        row[x0 + j] = colour;
                    else if (src[j] == 2)
                        row[x0 + j] = shade;
                }
            }
        }
        return;
    }
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const uint8_t p = g[i * w + j];
            int value;
            if (opaque)
                value = p != 0 ? colour : bg;
            else if (p == 1)
                value = colour;
            else if (p == 2)
                value = shade;
            else
                continue;
            // Each glyph pixel becomes a block of xs by ys: at scale 2, column 3 of row 1 covers x
            // offsets 6 and 7 and y offsets 2 and 3.
            for (int k = 0; k < ys; ++k) {
                const int ty = y0 + i * ys + k;
                if (ty >= th) break;
                uint8_t* row = target + ty * tw;
                for (int l = 0; l < xs; ++l) {
                    const int tx = x0 + j * xs + l;
                    if (tx >= tw) break;
                    row[tx] = uint8_t(value);
                }
            }
        }
    }
}

// Kind-2 glyph: unscaled, its pixels through the colour map.  Values
// outside the map's 16 entries draw nothing.
void paint_shape_glyph(const uint8_t* g) {
    uint8_t* target = vgaprn_target_pixels();
    if (target == nullptr) return;
    // The size comes from the glyph itself and may differ from the cell size of the font.
    const int w = le16(g), h = le16(g + 2);
    const int tw = vgaprn_target_width, th = vgaprn_target_height;
    const int x0 = vgaprn_x, y0 = vgaprn_y;
    const bool opaque = vgaprn_opaque != 0;
    const uint8_t* src = g + 4;
    for (int i = 0; i < h; ++i) {
        const int ty = y0 + i;
        if (ty >= th) break;
        uint8_t* row = target + ty * tw;
        for (int j = 0; j < w; ++j) {
            const uint8_t p = src[i * w + j];
            const int tx = x0 + j;
            // Pixel 0 is transparent unless output is opaque, when it is drawn in the colour of
            // map entry 0.
            if (tx >= tw || p > 15 || (p == 0 && !opaque)) continue;
            row[tx] = vgaprn_colormap[p];
        }
    }
}

}  // namespace

int16_t vgaprn_paint_plain(int16_t c) {
    if (vgaprn_escapes != 0) {
        // While an escape is pending, the value is its parameter and not a character: 1 followed
        // by 14 makes the foreground colour 14.
        if (escape_pending != 0) {
            switch (escape_pending) {
            case 1: vgaprn_fg = c; break;
            case 2: vgaprn_bg = c; break;
            case 3: vgaprn_opaque = uint8_t(c); break;
            // Takes two parameters, so the escape stays pending under another code until the row
            // arrives. With a 6 x 8 cell, 4, 5, 2 moves to x 30, y 16; columns and rows count from
            // 0 here, unlike in vgaprn_gotoxy.
            case 4:
                vgaprn_x = uint16_t(c * vgaprn_cell_width);
                escape_pending = kEscapeRow;
                return c;
            case kEscapeRow: vgaprn_y = uint16_t(c * vgaprn_cell_height); break;
            default: break;
            }
            escape_pending = 0;
            return c;
        }
        // Codes without a case above also wait for a parameter, which is then dropped without
        // effect.
        if (c < 9) {
            escape_pending = c;
            return c;
        }
    }
    if (vgaprn_upper != 0 && c >= 'a' && c <= 'z') c = int16_t(c - 'a' + 'A');
    // Characters outside the font draw nothing and do not move the position. The test follows the
    // change to upper case, so it applies to the letter really drawn.
    if (c < vgaprn_first || c >= vgaprn_first + vgaprn_count) return 0;

    int16_t advance = 0;
    if (vgaprn_font_kind == 1 && vgaprn_textfont != nullptr) {
        int16_t colour = vgaprn_fg;
        if (colour == -1) {
            // With the range 7 to 8, n is 2, and a draw of 20000 gives 7 + 40000 / 32768 = 8. A
            // reversed range counts as a single colour.
            int32_t n = int32_t(vgaprn_rand_hi) - int32_t(vgaprn_rand_lo) + 1;
            if (n < 1) n = 1;
            colour = int16_t(vgaprn_rand_lo + (n * random_rand()) / 32768);
        }
        const uint8_t* g = reinterpret_cast<const uint8_t*>(vgaprn_textfont[10 + (c - vgaprn_first)]);
        paint_text_glyph(g, vgaprn_cell_width, vgaprn_cell_height, uint8_t(colour));
        advance = vgaprn_cell_width;
    } else if (vgaprn_font_kind == 2 && vgaprn_shapefont_current != nullptr) {
        uint8_t** shapes = vgaprn_shapefont_current->shapes;
        const uint8_t* g = shapes != nullptr ? shapes[c - vgaprn_first] : nullptr;
        if (g == nullptr) return 0;
        paint_shape_glyph(g);
        advance = vgaprn_proportional != 0 ? int16_t(le16(g)) : vgaprn_cell_width;
    } else {
        return 0;
    }
    // The horizontal scale is part of the advance, so a cell width of 6 at scale 2 moves the
    // position by 12.
    const int16_t scaled = int16_t(advance * vgaprn_xscale);
    vgaprn_x = uint16_t(vgaprn_x + scaled);
    return scaled;
}

// Paints a drawn character three times: in place, then one pixel right and down in the shadow
// colour, then in place again. The first pass lays the background when output is opaque; the last
// puts the letter back on top of the shadow.
int16_t vgaprn_paint_shadowed(int16_t c) {
    const uint16_t x = vgaprn_x, y = vgaprn_y;
    const int16_t fg = vgaprn_fg;
    const uint8_t opaque = vgaprn_opaque;
    vgaprn_paint_plain(c);
    vgaprn_x = uint16_t(x + 1);
    vgaprn_y = uint16_t(y + 1);
    vgaprn_fg = vgaprn_shadow;
    vgaprn_paint_plain(c);
    // Going back to the start before the last pass makes the whole call advance by one character
    // only.
    vgaprn_x = x;
    vgaprn_y = y;
    vgaprn_fg = fg;
    // An opaque last pass would paint its background over the shadow.
    vgaprn_opaque = 0;
    const int16_t r = vgaprn_paint_plain(c);
    vgaprn_opaque = opaque;
    return r;
}

// --- strings ----------------------------------------------------------------

namespace {
// The current painter; none means the plain one.
inline int16_t paint(int16_t c) { return vgaprn_painter != nullptr ? vgaprn_painter(c) : vgaprn_paint_plain(c); }
}  // namespace

// Goes straight to the painter, without the backspace and line-end handling of vgaprn_puts.
int16_t vgaprn_putc(int16_t c) { return paint(c); }

int16_t vgaprn_puts(const char* text) {
    if (text == nullptr) return last_char;
    for (const char* p = text; *p != '\0'; ++p) {
        const int16_t b = static_cast<int16_t>(static_cast<signed char>(*p));
        // A byte after a low code may be its parameter, so it must reach the painter even when it
        // equals a control character: 1 followed by 10 sets colour 10 and does not start a new
        // line.
        if (vgaprn_escapes == 0 || last_char < 8) {
            paint(b);
        } else if (b == 8) {
            // Steps back, paints a blank, which moves forward again, and steps back once more:
            // with a cell of 6, x goes 12, 6, 12, 6. At the left edge nothing happens.
            if (vgaprn_x != 0) {
                const uint16_t step = uint16_t(vgaprn_cell_width * vgaprn_xscale);
                vgaprn_x = uint16_t(vgaprn_x - step);
                paint(32);
                vgaprn_x = uint16_t(vgaprn_x - step);
            }
        } else if (b == 10 || b == 13) {
            // Either character does a complete line change, so the pair "\r\n" moves down two
            // lines. Lines restart at the left edge of the target, not where the text began.
            vgaprn_x = 0;
            vgaprn_y = uint16_t(vgaprn_y + vgaprn_cell_height * vgaprn_yscale);
        } else {
            paint(b);
        }
        last_char = b;
    }
    return last_char;
}

int16_t vgaprn_printf(const char* format, ...) {
    // At most 255 characters: a longer text is cut.
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return vgaprn_puts(buffer);
}

// Columns and rows count from 1, and smaller values are taken as 1. The scale is not included:
// column 3, row 2 of a 6 x 8 font is x 12, y 8.
uint16_t vgaprn_gotoxy(int16_t column, int16_t row) {
    if (column < 1) column = 1;
    if (row < 1) row = 1;
    vgaprn_x = uint16_t((column - 1) * vgaprn_cell_width);
    vgaprn_y = uint16_t((row - 1) * vgaprn_cell_height);
    return vgaprn_y;
}

// Counts characters, not pixels, and leaves out escapes with their parameters: the bytes 1, 14,
// 'A', 'B' give 2. With escapes switched off, each byte counts.
int16_t vgaprn_textlen(const char* text) {
    if (text == nullptr) return 0;
    if (vgaprn_escapes == 0) return int16_t(std::strlen(text));
    int16_t n = 0;
    const char* p = text;
    while (*p != '\0') {
        const uint8_t b = uint8_t(*p);
        // An escape takes its parameters with it, but never past the end.
        int skip = (b >= 1 && b <= 3) ? 2 : b == 4 ? 3 : 1;
        if (skip == 1) ++n;
        while (skip-- > 0 && *p != '\0') ++p;
    }
    return n;
}

void vgaprn_cls(int16_t colour) {
    const uint32_t total = uint32_t(vgaprn_target_width) * vgaprn_target_height;
    // Clears in ten parts with a call of kbd_hit after each. The last part also takes the
    // remainder: of 1005 bytes, nine parts get 100 and the last 105.
    const uint32_t block = total / 10;
    for (int i = 0; i < 10; ++i) {
        if (uint8_t* target = vgaprn_target_pixels())
            std::memset(target + i * block, uint8_t(colour), i == 9 ? total - 9 * block : block);
        kbd_hit();
    }
    vgaprn_x = 0;
    vgaprn_y = 0;
    // Later opaque text then has the same background as the cleared screen.
    vgaprn_bg = colour;
}

void vgaprn_scale(int16_t xs, int16_t ys) {
    vgaprn_xscale = uint16_t(xs <= 0 ? 1 : xs);
    vgaprn_yscale = uint16_t(ys <= 0 ? 1 : ys);
}

void vgaprn_shadowed() { vgaprn_painter = vgaprn_paint_shadowed; }
void vgaprn_plain() { vgaprn_painter = vgaprn_paint_plain; }

// --- the state stack ----------------------------------------------------------

void vgaprn_push() {
    // A push beyond the fifth overwrites the deepest slot: the stack never
    // grows past its five slots.
    const int slot = depth < kStackDepth ? depth : kStackDepth - 1;
    SavedState& s = stack[slot];
    s.kind = vgaprn_font_kind;
    s.x = vgaprn_x;
    s.y = vgaprn_y;
    s.xscale = vgaprn_xscale;
    s.yscale = vgaprn_yscale;
    s.escapes = vgaprn_escapes;
    s.shade = vgaprn_shade;
    s.fg = vgaprn_fg;
    s.bg = vgaprn_bg;
    s.opaque = vgaprn_opaque;
    s.proportional = vgaprn_proportional;
    s.rand_lo = vgaprn_rand_lo;
    s.rand_hi = vgaprn_rand_hi;
    s.painter = vgaprn_painter;
    s.textfont = vgaprn_textfont;
    s.shapefont = vgaprn_shapefont_current;
    // Once five states are held the depth stays at 5, so a sixth push replaces the fifth state,
    // and the next pop returns the sixth.
    if (depth < kStackDepth) ++depth;
}

void vgaprn_pop() {
    if (depth == 0) return;
    --depth;
    const SavedState& s = stack[depth];
    // The font has to be selected before the other values are restored, because selecting it
    // resets the colours and would undo them.
    if (s.kind == 1)
        vgaprn_font_text(s.textfont);
    else if (s.kind == 2)
        vgaprn_font_shapes(s.shapefont, nullptr);
    vgaprn_font_kind = s.kind;
    vgaprn_x = s.x;
    vgaprn_y = s.y;
    vgaprn_xscale = s.xscale;
    vgaprn_yscale = s.yscale;
    vgaprn_escapes = s.escapes;
    vgaprn_shade = s.shade;
    vgaprn_fg = s.fg;
    vgaprn_bg = s.bg;
    vgaprn_opaque = s.opaque;
    vgaprn_proportional = s.proportional;
    vgaprn_rand_lo = s.rand_lo;
    vgaprn_rand_hi = s.rand_hi;
    vgaprn_painter = s.painter != nullptr ? s.painter : vgaprn_paint_plain;
    vgaprn_textfont = s.textfont;
    vgaprn_shapefont_current = s.shapefont;
}

// --- the blinking cursor --------------------------------------------------------

int16_t vgaprn_blink(int16_t c, int16_t on_ticks, int16_t off_ticks, int16_t (*poll)()) {
    if (poll == nullptr) poll = kbd_hit;
    const uint8_t opaque = vgaprn_opaque;
    vgaprn_opaque = 1;
    uint8_t map[16];
    // The inverted phase swaps two entries of the shared colour map, so the map is kept here and
    // copied back at the end.
    std::memcpy(map, vgaprn_colormap, sizeof map);
    vgaprn_proportional = 0;

    const int cw = vgaprn_cell_width > 0 ? vgaprn_cell_width : 0;
    const int ch = vgaprn_cell_height > 0 ? vgaprn_cell_height : 0;
    const uint16_t x = vgaprn_x, y = vgaprn_y;
    const int tw = vgaprn_target_width, th = vgaprn_target_height;
    // The cell under the cursor, for the inverted phase of a block cursor.
    std::vector<uint8_t> saved(size_t(cw) * ch);
    auto each_cell_pixel = [&](auto&& fn) {
        uint8_t* target = vgaprn_target_pixels();
        if (target == nullptr) return;
        for (int i = 0; i < ch; ++i)
            for (int j = 0; j < cw; ++j)
                if (x + j < tw && y + i < th) fn(target[(y + i) * tw + x + j], saved[size_t(i) * cw + j]);
    };
    // A c of 0 asks for a block cursor, which alternates between a filled cell and the pixels
    // saved here.
    if (c == 0) each_cell_pixel([](uint8_t& t, uint8_t& s) { s = t; });
    const int16_t fg = vgaprn_fg, bg = vgaprn_bg;
    bool inverted = false;
    // The two phases: the remembered colours, or foreground and background
    // (and colour-map entries 0 and 1) exchanged.
    auto set_phase = [&](bool invert) {
        inverted = invert;
        vgaprn_fg = invert ? bg : fg;
        vgaprn_bg = invert ? fg : bg;
        vgaprn_colormap[0] = map[invert ? 1 : 0];
        vgaprn_colormap[1] = map[invert ? 0 : 1];
    };
    // Starting at 0 makes the first change of phase come after a single tick. From then on the
    // inverted phase lasts on_ticks and the normal one off_ticks, 4 and 2 ticks as the line editor
    // calls it.
    int countdown = 0;
    int16_t r;
    for (;;) {
        r = poll();
        // Goes back to the normal colours before the last drawing, so a character cursor does not
        // stay inverted on the screen.
        if (r != 0) set_phase(false);
        vgaprn_x = x;
        vgaprn_y = y;
        if (c != 0) {
            // Printing moves the position, which is why it is set again in each round.
            vgaprn_printf("%c", c);
        } else if (inverted) {
            each_cell_pixel([](uint8_t& t, uint8_t& s) { t = s; });
        } else {
            const uint8_t colour = uint8_t(vgaprn_fg);
            each_cell_pixel([colour](uint8_t& t, uint8_t&) { t = colour; });
        }
        // Tested after the drawing, so the cell is brought to its final look before the loop ends.
        if (r != 0) break;
        tick_next();
        if (--countdown > 0) continue;
        set_phase(!inverted);
        countdown = inverted ? on_ticks : off_ticks;
    }
    vgaprn_x = x;
    vgaprn_y = y;
    std::memcpy(vgaprn_colormap, map, sizeof map);
    vgaprn_opaque = opaque;
    return r;
}

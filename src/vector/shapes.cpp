// Vector shapes and stroke text.  Objects are polar vertex lists (heading
// offset in the 40-step scale, radius in pixels) turned with the cos40/sin40
// tables; the stroke font is a file of per-character line lists.

#include "vector/shapes.h"

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "svcs/abort.h"
#include "vector/mono.h"
#include "world/angles.h"
#include "world/object.h"

VecFont vec_font = {nullptr, nullptr, 0};

namespace {

struct Polar {
    int8_t offset;
    int8_t radius;
};

const Polar kShipOutline[8] = {{1, 20}, {18, 20}, {15, 20}, {10, 12},
                               {30, 12}, {25, 20}, {22, 20}, {39, 20}};
const Polar kShipFlame[3] = {{21, 4}, {20, 25}, {19, 4}};

const Polar kCannonPoints[10] = {{1, 25},  {39, 25}, {17, 15}, {23, 15}, {15, 25},
                                 {25, 25}, {20, 10}, {0, 22},  {10, 17}, {30, 17}};
// Pairs of point numbers; the list ends with -1.
const int8_t kCannonLines[] = {2, 0, 0, 1, 1, 3, 4, 5, 5, 6, 6, 4, 6, 7, 4, 8, 5, 9, -1};

// Steps of the spare-ship icon; the list ends with an x step of 99.
const int8_t kLifeIcon[][2] = {{0, 12}, {0, -3}, {-3, -3}, {0, 6}, {6, -6},
                               {0, 6},  {-3, -3}, {99, 0}};

using LineFn = void (*)(int16_t, int16_t, int16_t, int16_t);

inline LineFn line_form(int set) { return set ? vec_line : vec_unline; }

inline int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Draws an open polyline through polar vertices around (x, y) world units,
// each vertex limited to the screen on its own.
void polar_polyline(int16_t x, int16_t y, int16_t heading, const Polar* v, int count, LineFn line) {
    int16_t px0 = 0, py0 = 0;
    for (int i = 0; i < count; ++i) {
        int a = heading + v[i].offset;
        if (a >= 40) a -= 40;
        int16_t px = static_cast<int16_t>(static_cast<int16_t>(x + cos40[a] * v[i].radius) >> 5);
        int16_t py = static_cast<int16_t>(static_cast<int16_t>(y + sin40[a] * v[i].radius) >> 5);
        px = clamp16(px, 0, 639);
        py = clamp16(py, 0, 479);
        if (i > 0) line(px0, py0, px, py);
        px0 = px;
        py0 = py;
    }
}

VecFont* current_font = &vec_font;
int16_t current_advance = 10;

}  // namespace

void ship_draw(int16_t x, int16_t y, int16_t heading, int16_t thrust, int set) {
    LineFn line = line_form(set);
    polar_polyline(x, y, heading, kShipOutline, 8, line);
    if (thrust) polar_polyline(x, y, heading, kShipFlame, 3, line);
}

void shot_draw(int16_t x, int16_t y, int set) {
    LineFn line = line_form(set);
    const int16_t cx = static_cast<int16_t>(x >> 5), cy = static_cast<int16_t>(y >> 5);
    static const int8_t tips[5][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}, {0, -2}};
    for (int i = 1; i < 5; ++i)
        line(static_cast<int16_t>(cx + tips[i - 1][0]), static_cast<int16_t>(cy + tips[i - 1][1]),
             static_cast<int16_t>(cx + tips[i][0]), static_cast<int16_t>(cy + tips[i][1]));
}

void cannon_draw(int16_t direction, int set) {
    LineFn line = line_form(set);
    const int n = static_cast<uint16_t>(direction) >> 1;
    int16_t px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        int a = n + kCannonPoints[i].offset;
        while (a >= 40) a -= 40;
        // The cannon's points never leave the screen: shift as unsigned.
        px[i] = static_cast<int16_t>(
            static_cast<uint16_t>(cos40[a] * kCannonPoints[i].radius + 10240) >> 5);
        py[i] = static_cast<int16_t>(
            static_cast<uint16_t>(sin40[a] * kCannonPoints[i].radius + 7680) >> 5);
    }
    for (int i = 0; kCannonLines[i] >= 0; i += 2)
        line(px[kCannonLines[i]], py[kCannonLines[i]], px[kCannonLines[i + 1]],
             py[kCannonLines[i + 1]]);
}

void object_draw(const Object* object, int set) {
    LineFn line = line_form(set);
    const int16_t cx = static_cast<int16_t>(object->x >> 5);
    const int16_t cy = static_cast<int16_t>(object->y >> 5);
    const unsigned rays = object->rays < OBJECT_MAX_RAYS ? object->rays : OBJECT_MAX_RAYS;
    for (unsigned i = 0; i < rays; ++i) {
        int16_t ex = clamp16(static_cast<int16_t>(cx + object->dx[i]), 0, 639);
        int16_t ey = clamp16(static_cast<int16_t>(cy + object->dy[i]), 0, 479);
        line(cx, cy, ex, ey);
    }
}

void life_icon_draw(int16_t x, int16_t y, int set) {
    LineFn line = line_form(set);
    for (int i = 0; kLifeIcon[i][0] != 99; ++i) {
        const int16_t nx = static_cast<int16_t>(x + kLifeIcon[i][0]);
        const int16_t ny = static_cast<int16_t>(y + kLifeIcon[i][1]);
        line(x, y, nx, ny);
        x = nx;
        y = ny;
    }
}

void font_load(VecFont* font, const char* name) {
    std::FILE* f = dos_fopen(name, "rb");
    if (!f) {
        static char clue[96];
        std::snprintf(clue, sizeof clue, "font file '%s' missing", name);
        svcs_clue(clue);
        svcs_abort(30);
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    const uint16_t length = static_cast<uint16_t>(size);
    font->index = static_cast<uint16_t*>(farcalloc(96, sizeof(uint16_t)));
    // One spare byte past the file keeps a record cut short after its code
    // byte from reading outside the block when its count is looked at.
    font->data = static_cast<uint8_t*>(farmalloc(static_cast<uint32_t>(length) + 1));
    if (!font->index || !font->data) {
        std::fclose(f);
        svcs_abort(10);
    }
    font->data[length] = 0;
    const size_t got = length ? std::fread(font->data, 1, length, f) : 0;
    std::fclose(f);
    font->length = static_cast<uint16_t>(got);

    for (int i = 0; i < 96; ++i) font->index[i] = 0xFFFF;
    // Walk the records.  A later record for a code replaces an earlier one.
    // A code outside 32..127 gets no entry.  The spare zero byte past the data
    // makes a record cut short after its code byte read as having no strokes.
    uint16_t pos = 0;
    while (pos < font->length) {
        const int code = static_cast<int8_t>(font->data[pos]);
        const int n = static_cast<int8_t>(font->data[pos + 1]);
        if (code >= 32 && code <= 127) font->index[code - 32] = static_cast<uint16_t>(pos + 1);
        if (n < 0) break;  // a negative count would walk back for ever
        pos = static_cast<uint16_t>(pos + 4 * n + 2);
        if (pos < 4 * n + 2) break;  // ran past 64 KB
    }
    vec_font_use(font, 10);
}

void vec_font_use(VecFont* font, int16_t advance) {
    current_font = font;
    current_advance = advance;
}

void vec_glyph(int16_t x, int16_t y, int code) {
    const VecFont* font = current_font;
    if (!font || !font->index || code < 32 || code > 127) return;
    const uint16_t e = font->index[code - 32];
    if (e == 0xFFFF) return;
    int n = static_cast<int8_t>(font->data[e]);
    // A record cut short by the end of the file draws the strokes it holds.
    const int whole = (font->length - (e + 1)) / 4;
    if (n > whole) n = whole;
    const int8_t* s = reinterpret_cast<const int8_t*>(font->data + e + 1);
    for (int i = 0; i < n; ++i, s += 4)
        vec_line(static_cast<int16_t>(x + s[0]), static_cast<int16_t>(y + s[1]),
                 static_cast<int16_t>(x + s[2]), static_cast<int16_t>(y + s[3]));
}

void vec_text(int16_t x, int16_t y, const char* text) {
    if (!text || !*text) return;
    const int16_t x0 = x;
    int16_t xl = x;
    for (const char* p = text; *p; ++p) {
        vec_glyph(x, y, static_cast<unsigned char>(*p));
        xl = x;
        x = static_cast<int16_t>(x + current_advance);
    }
    // Widen the band over the character cells, so that a text drawn over an
    // older one presents the whole of both.  Nothing to widen when every
    // character was empty and the band stayed empty.
    if (vec_band.first_col == VEC_BAND_EMPTY) return;
    int first = (x0 - current_advance / 2) / 8;
    int end = (xl + current_advance / 2) / 8 + 1;
    first = first < 0 ? 0 : (first > 80 ? 80 : first);
    end = end < 0 ? 0 : (end > 80 ? 80 : end);
    if (first < vec_band.first_col) vec_band.first_col = static_cast<uint16_t>(first);
    if (end > vec_band.end_col) vec_band.end_col = static_cast<uint16_t>(end);
}

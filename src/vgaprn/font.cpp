// Fonts of the 256-colour screens: the built-in 6 x 8 font, and loading
// shape fonts from .fnt/.gsk/.gso files and from .ktf files.  Selecting a
// font is part of the text state (text.cpp).

#include "vgaprn/font.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/dos.h"
#include "svcs/abort.h"

// Supplies glyphs in two forms. The built-in font is a table of strings, expanded from bit rows
// into one character per pixel, which is converted in place when text.cpp first selects it. The
// file fonts fill a record instead: cell metrics, then a table of pointers, then one heap block
// per glyph that begins with its width and height. Both loaders produce this same layout, so the
// painter need not know which file format a font came from, and vgaprn_font_free releases either.
// The loaded field steers them: vgaprn_font_load leaves a loaded record alone, while loadktf frees
// it and reads again.
uint8_t vgaprn_proportional = 0;

namespace {

// The built-in glyphs, one byte a row from the top; bit 5 is the leftmost
// pixel.
constexpr uint8_t kRows6x8[96][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // 32
    {0x08, 0x08, 0x08, 0x08, 0x00, 0x00, 0x08, 0x00}, // 33
    {0x14, 0x14, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00}, // 34
    {0x14, 0x14, 0x3E, 0x14, 0x3E, 0x14, 0x14, 0x00}, // 35
    {0x08, 0x1E, 0x28, 0x1C, 0x0A, 0x3C, 0x08, 0x00}, // 36
    {0x30, 0x32, 0x04, 0x08, 0x10, 0x26, 0x06, 0x00}, // 37
    {0x10, 0x28, 0x10, 0x2A, 0x24, 0x26, 0x18, 0x00}, // 38
    {0x04, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}, // 39
    {0x04, 0x08, 0x10, 0x10, 0x10, 0x08, 0x04, 0x00}, // 40
    {0x10, 0x08, 0x04, 0x04, 0x04, 0x08, 0x10, 0x00}, // 41
    {0x08, 0x2A, 0x1C, 0x08, 0x1C, 0x2A, 0x08, 0x00}, // 42
    {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00, 0x00}, // 43
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x10}, // 44
    {0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x00}, // 45
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00}, // 46
    {0x00, 0x00, 0x02, 0x04, 0x08, 0x10, 0x20, 0x00}, // 47
    {0x1C, 0x22, 0x26, 0x2A, 0x32, 0x22, 0x1C, 0x00}, // 48
    {0x08, 0x18, 0x28, 0x08, 0x08, 0x08, 0x3E, 0x00}, // 49
    {0x1C, 0x22, 0x02, 0x04, 0x18, 0x20, 0x3E, 0x00}, // 50
    {0x1C, 0x22, 0x02, 0x0C, 0x02, 0x22, 0x1C, 0x00}, // 51
    {0x04, 0x0C, 0x14, 0x24, 0x3E, 0x04, 0x04, 0x00}, // 52
    {0x3E, 0x20, 0x38, 0x04, 0x02, 0x04, 0x38, 0x00}, // 53
    {0x0C, 0x10, 0x20, 0x3C, 0x22, 0x22, 0x1C, 0x00}, // 54
    {0x3E, 0x22, 0x04, 0x08, 0x08, 0x08, 0x08, 0x00}, // 55
    {0x1C, 0x22, 0x22, 0x1C, 0x22, 0x22, 0x1C, 0x00}, // 56
    {0x1C, 0x22, 0x22, 0x1E, 0x02, 0x04, 0x18, 0x00}, // 57
    {0x00, 0x00, 0x08, 0x00, 0x00, 0x08, 0x00, 0x00}, // 58
    {0x00, 0x00, 0x08, 0x00, 0x00, 0x08, 0x08, 0x10}, // 59
    {0x06, 0x0C, 0x18, 0x30, 0x18, 0x0C, 0x06, 0x00}, // 60
    {0x00, 0x00, 0x3E, 0x00, 0x3E, 0x00, 0x00, 0x00}, // 61
    {0x30, 0x18, 0x0C, 0x06, 0x0C, 0x18, 0x30, 0x00}, // 62
    {0x1C, 0x22, 0x02, 0x04, 0x08, 0x00, 0x08, 0x00}, // 63
    {0x1C, 0x22, 0x02, 0x1A, 0x2A, 0x2A, 0x1C, 0x00}, // 64
    {0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x00}, // 65
    {0x3C, 0x12, 0x12, 0x1C, 0x12, 0x12, 0x3C, 0x00}, // 66
    {0x0C, 0x12, 0x20, 0x20, 0x20, 0x12, 0x0C, 0x00}, // 67
    {0x38, 0x14, 0x12, 0x12, 0x12, 0x14, 0x38, 0x00}, // 68
    {0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x3E, 0x00}, // 69
    {0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x20, 0x00}, // 70
    {0x1C, 0x22, 0x20, 0x2E, 0x22, 0x22, 0x1C, 0x00}, // 71
    {0x22, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x22, 0x00}, // 72
    {0x1C, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00}, // 73
    {0x0E, 0x04, 0x04, 0x04, 0x24, 0x24, 0x18, 0x00}, // 74
    {0x22, 0x24, 0x28, 0x30, 0x28, 0x24, 0x22, 0x00}, // 75
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x3E, 0x00}, // 76
    {0x22, 0x36, 0x2A, 0x2A, 0x22, 0x22, 0x22, 0x00}, // 77
    {0x22, 0x32, 0x32, 0x2A, 0x26, 0x26, 0x22, 0x00}, // 78
    {0x1C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00}, // 79
    {0x3C, 0x22, 0x22, 0x3C, 0x20, 0x20, 0x20, 0x00}, // 80
    {0x1C, 0x22, 0x22, 0x22, 0x2A, 0x24, 0x1A, 0x00}, // 81
    {0x3C, 0x22, 0x22, 0x3C, 0x28, 0x24, 0x22, 0x00}, // 82
    {0x1C, 0x22, 0x20, 0x1C, 0x02, 0x22, 0x1C, 0x00}, // 83
    {0x3E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00}, // 84
    {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00}, // 85
    {0x22, 0x22, 0x22, 0x22, 0x14, 0x14, 0x08, 0x00}, // 86
    {0x22, 0x22, 0x22, 0x2A, 0x2A, 0x36, 0x22, 0x00}, // 87
    {0x22, 0x22, 0x14, 0x08, 0x14, 0x22, 0x22, 0x00}, // 88
    {0x22, 0x22, 0x22, 0x1C, 0x08, 0x08, 0x08, 0x00}, // 89
    {0x3E, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3E, 0x00}, // 90
    {0x1C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1C, 0x00}, // 91
    {0x00, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x00}, // 92
    {0x1C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x1C, 0x00}, // 93
    {0x08, 0x14, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00}, // 94
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00}, // 95
    {0x10, 0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // 96
    {0x00, 0x00, 0x1C, 0x02, 0x1E, 0x22, 0x1E, 0x00}, // 97
    {0x20, 0x20, 0x2C, 0x32, 0x22, 0x32, 0x2C, 0x00}, // 98
    {0x00, 0x00, 0x1C, 0x22, 0x20, 0x22, 0x1C, 0x00}, // 99
    {0x02, 0x02, 0x1A, 0x26, 0x22, 0x26, 0x1A, 0x00}, // 100
    {0x00, 0x00, 0x1C, 0x22, 0x3E, 0x20, 0x1C, 0x00}, // 101
    {0x04, 0x0A, 0x08, 0x3E, 0x08, 0x08, 0x08, 0x00}, // 102
    {0x00, 0x00, 0x1A, 0x26, 0x26, 0x1A, 0x02, 0x1C}, // 103
    {0x20, 0x20, 0x3C, 0x22, 0x22, 0x22, 0x22, 0x00}, // 104
    {0x08, 0x00, 0x18, 0x08, 0x08, 0x08, 0x1C, 0x00}, // 105
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x24, 0x18}, // 106
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12, 0x00}, // 107
    {0x18, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00}, // 108
    {0x00, 0x00, 0x34, 0x2A, 0x2A, 0x2A, 0x2A, 0x00}, // 109
    {0x00, 0x00, 0x2C, 0x32, 0x22, 0x22, 0x22, 0x00}, // 110
    {0x00, 0x00, 0x1C, 0x22, 0x22, 0x22, 0x1C, 0x00}, // 111
    {0x00, 0x00, 0x2C, 0x32, 0x32, 0x2C, 0x20, 0x20}, // 112
    {0x00, 0x00, 0x1A, 0x26, 0x26, 0x1A, 0x02, 0x02}, // 113
    {0x00, 0x00, 0x2C, 0x32, 0x20, 0x20, 0x20, 0x00}, // 114
    {0x00, 0x00, 0x1E, 0x20, 0x3C, 0x02, 0x3C, 0x00}, // 115
    {0x10, 0x10, 0x3C, 0x10, 0x10, 0x12, 0x0C, 0x00}, // 116
    {0x00, 0x00, 0x24, 0x24, 0x24, 0x24, 0x1A, 0x00}, // 117
    {0x00, 0x00, 0x22, 0x22, 0x22, 0x14, 0x08, 0x00}, // 118
    {0x00, 0x00, 0x22, 0x2A, 0x2A, 0x2A, 0x14, 0x00}, // 119
    {0x00, 0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00}, // 120
    {0x00, 0x00, 0x22, 0x22, 0x26, 0x1A, 0x02, 0x1C}, // 121
    {0x00, 0x00, 0x3E, 0x04, 0x08, 0x10, 0x3E, 0x00}, // 122
    {0x06, 0x08, 0x08, 0x10, 0x08, 0x08, 0x06, 0x00}, // 123
    {0x08, 0x08, 0x08, 0x00, 0x08, 0x08, 0x08, 0x00}, // 124
    {0x30, 0x08, 0x08, 0x04, 0x08, 0x08, 0x30, 0x00}, // 125
    {0x10, 0x2A, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // 126
    {0x08, 0x14, 0x22, 0x22, 0x3E, 0x00, 0x00, 0x00}, // 127
};

// The glyphs as the text lines of a kind-1 font, writable so that selecting
// the font can prepare them in place.
struct GlyphText {
    // Holds 48 pixels, row after row, plus a terminator, because the font table is made of C
    // strings and the preparation in text.cpp measures each glyph with strlen.
    char s[96][6 * 8 + 1];
};

// Turns each bit of a row into a character, '*' when set and a blank when clear. Bit 5 goes to
// column 0, so 0x08 (001000) puts its '*' in column 2.
constexpr GlyphText glyph_text_of_rows() {
    GlyphText g{};
    for (int i = 0; i < 96; ++i) {
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 6; ++col) g.s[i][r * 6 + col] = (kRows6x8[i][r] >> (5 - col)) & 1 ? '*' : ' ';
        g.s[i][48] = '\0';
    }
    return g;
}

GlyphText glyph_text = glyph_text_of_rows();

// Entry 0 of the table doubles as a state mark: vgaprn_font_text writes 'I' over it once the
// glyphs are converted, so it has to be a writable array and must not start as 'I'.
char h_marker[] = ".";
// Selecting the font parses this as the cell width. The painter steps from row to row by that
// width, so it must agree with the 6 x 8 layout of GlyphText.
char h_width[] = "6";
char h_height[] = "8";
char h_first[] = "32";
char h_count[] = "96";
// Searched for the letter 'U' when the font is selected; finding one turns on drawing in upper
// case.
char h_options[] = "";
char h_name[] = "TRS-80 Model 100";
// These entries are not read by the font selection; they fill the header up to ten strings,
// because the glyphs are looked up from index 10 on.
char h_empty7[] = "";
char h_empty8[] = "";
char h_empty9[] = "";

}  // namespace

#define G(i) glyph_text.s[i]
// The order is fixed by the readers in text.cpp: width, height, first code, glyph count and
// options are entries 1 to 5, and a character is entry 10 + (code - first). 'A', code 65, is
// therefore entry 10 + 33 = 43.
char* vgaprn_font6x8[10 + 96] = {
    h_marker, h_width, h_height, h_first, h_count, h_options, h_name, h_empty7, h_empty8, h_empty9,
    G(0), G(1), G(2), G(3), G(4), G(5), G(6), G(7),
    G(8), G(9), G(10), G(11), G(12), G(13), G(14), G(15),
    G(16), G(17), G(18), G(19), G(20), G(21), G(22), G(23),
    G(24), G(25), G(26), G(27), G(28), G(29), G(30), G(31),
    G(32), G(33), G(34), G(35), G(36), G(37), G(38), G(39),
    G(40), G(41), G(42), G(43), G(44), G(45), G(46), G(47),
    G(48), G(49), G(50), G(51), G(52), G(53), G(54), G(55),
    G(56), G(57), G(58), G(59), G(60), G(61), G(62), G(63),
    G(64), G(65), G(66), G(67), G(68), G(69), G(70), G(71),
    G(72), G(73), G(74), G(75), G(76), G(77), G(78), G(79),
    G(80), G(81), G(82), G(83), G(84), G(85), G(86), G(87),
    G(88), G(89), G(90), G(91), G(92), G(93), G(94), G(95)
,
};
#undef G

// Releases the glyphs, then the table that points to them. The record itself stays with the caller
// and can be loaded again.
void vgaprn_font_free(vgaprn_shapefont* record) {
    if (record == nullptr) return;
    if (record->shapes != nullptr) {
        // The count field is the only note of how long the table is, so it must not change between
        // loading a font and freeing it.
        for (int i = 0; i < record->count; ++i) farfree(record->shapes[i]);
        farfree(record->shapes);
    }
    // If the record is still the selected font, the null table makes vgaprn_paint_plain draw
    // nothing instead of following freed pointers.
    record->shapes = nullptr;
    // With the mark cleared, vgaprn_font_load will read the files again; otherwise it returns at
    // once.
    record->loaded = 0;
}

// --- .fnt, .gsk and .gso ----------------------------------------------------

namespace {

// The callers go on to use their file pointer without a second test, so control must not come back
// from here.
[[noreturn]] void missing_file(const std::string& name) {
    svcs_clue(name.c_str());
    svcs_abort(30);
}

// Falls back to the current directory when the variable is not set. vgaprn_font_load takes the
// value as one directory, whereas open_ktf splits it at semicolons.
const char* font_directory() {
    const char* dir = dos_getenv("ZAMFONTS");
    return dir != nullptr ? dir : ".";
}

// A glyph of w x h pixels, its size words filled in and its pixels zeroed.
uint8_t* new_glyph(uint16_t w, uint16_t h, uint32_t extra) {
    // Widening before the multiplication matters: 300 x 300 is 90000, which does not fit in 16
    // bits. The extra bytes must be at least 4 to make room for the size words.
    const uint32_t size = uint32_t(w) * h + extra;
    uint8_t* g = static_cast<uint8_t*>(farcalloc(1, size));
    if (g == nullptr) return nullptr;
    // Sizes are stored low byte first, as le16 in text.cpp reads them: a width of 300 becomes
    // 0x2C, 0x01.
    g[0] = uint8_t(w);
    g[1] = uint8_t(w >> 8);
    g[2] = uint8_t(h);
    g[3] = uint8_t(h >> 8);
    return g;
}

// Ownership of the glyph passes to the record. The slot is not checked here, so the caller must
// already have compared it with the count.
void put_glyph(vgaprn_shapefont* record, int slot, uint8_t* glyph) {
    farfree(record->shapes[slot]);  // a later line for the same character wins
    record->shapes[slot] = glyph;
}

}  // namespace

// Combines three files of the same base name: .fnt gives the metrics, .gsk is a text index from
// character codes to offsets, and .gso holds the glyphs at those offsets. The metrics come first
// because the first code and the count decide which index lines have a slot.
void vgaprn_font_load(vgaprn_shapefont* record, const char* name) {
    if (record == nullptr || record->loaded != 0) return;
    const std::string base = std::string(font_directory()) + "\\" + (name ? name : "");
    const std::string fnt = base + ".fnt";

    // These defaults stay in force for each setting the .fnt file does not mention.
    record->cell_width = 8;
    record->cell_height = 10;
    record->count = 96;
    record->first = 32;
    record->upper = 0;

    std::FILE* f = dos_fopen(fnt.c_str(), "r");
    if (f == nullptr) missing_file(fnt);
    char line[100];
    while (std::fgets(line, 99, f) != nullptr) {
        // The value starts right after the key letter, and atoi passes over leading blanks, so
        // "W12" and "W 12" both give 12.
        const int16_t v = static_cast<int16_t>(std::atoi(line + 1));
        switch (line[0]) {
        case 'F': case 'f': record->first = v; break;
        case 'H': case 'h': record->cell_height = v; break;
        case 'N': case 'n': record->count = v; break;
        case 'W': case 'w': record->cell_width = v; break;
        default: break;
        }
    }
    std::fclose(f);

    record->loaded = 1;
    // A count below 1 leaves no slot for any line of the index.
    const uint32_t slots = record->count > 0 ? uint32_t(record->count) : 1u;
    // The zeroed table is needed: put_glyph hands the old pointer of a slot to farfree, and the
    // painter takes null to mean that a character has no glyph.
    record->shapes = static_cast<uint8_t**>(farcalloc(slots, sizeof(uint8_t*)));
    if (record->shapes == nullptr) {
        svcs_clue("vgaprn_font_load: can't alloc fontp->shapes");
        svcs_abort(10);
    }

    const std::string gsk_name = base + ".gsk", gso_name = base + ".gso";
    std::FILE* gsk = dos_fopen(gsk_name.c_str(), "r");
    if (gsk == nullptr) missing_file(gsk_name);
    std::FILE* gso = dos_fopen(gso_name.c_str(), "rb");
    if (gso == nullptr) {
        // The index file is closed first because missing_file does not return.
        std::fclose(gsk);
        missing_file(gso_name);
    }
    while (std::fgets(line, 99, gsk) != nullptr) {
        // A line needs both its "_code" and its ":offset", and a character
        // the font has a slot for; any other line is skipped.
        const char* us = std::strchr(line, '_');
        const char* colon = std::strchr(line, ':');
        if (us == nullptr || colon == nullptr) continue;
        // With first at 32, the line "_65:1200" gives slot 65 - 32 = 33 and offset 1200; atol
        // stops by itself at the colon.
        const long slot = std::atol(us + 1) - record->first;
        if (slot < 0 || slot >= record->count) continue;
        const long offset = std::atol(colon + 1);
        if (offset < 0 || std::fseek(gso, offset, SEEK_SET) != 0) continue;
        uint8_t size[4];
        if (std::fread(size, 1, 4, gso) != 4) continue;
        // Assembles the little-endian size words by hand, so the result does not depend on the
        // byte order of the machine.
        const uint16_t w = uint16_t(size[0] | size[1] << 8), h = uint16_t(size[2] | size[3] << 8);
        uint8_t* glyph = new_glyph(w, h, 4);
        if (glyph == nullptr) {
            std::fclose(gsk);
            std::fclose(gso);
            svcs_abort(10);
        }
        // The pixels follow the size words in the file just as they do in memory, so they are read
        // straight in behind the four size bytes.
        const size_t got = std::fread(glyph + 4, 1, size_t(w) * h, gso);
        (void)got;  // a short glyph keeps zeros for its missing pixels
        put_glyph(record, int(slot), glyph);
    }
    std::fclose(gsk);
    std::fclose(gso);
}

// --- .ktf -------------------------------------------------------------------

namespace {

// A .ktf file in memory and a reading position in it.
struct KtfReader {
    // The whole file is kept in memory, so starting the second pass takes no more than setting the
    // position back to 0.
    std::string text;
    // Stays within 0 to text.size(): each step forward comes after a test for the end.
    size_t p = 0;

    bool at_end() const { return p >= text.size(); }
    // The end of the text counts as the end of a line, so a last line without a newline is read
    // like the others.
    bool at_eol() const { return at_end() || text[p] == '\n'; }
    void skip_line() {
        while (!at_end() && text[p] != '\n') ++p;
        if (!at_end()) ++p;
    }
    // A decimal number ending at the next "," (which is taken) or at the end
    // of the line (which is left).
    long number() {
        // Keeps up to 31 characters of a field. Longer fields are still read through to their
        // comma, so the next field starts in the right place.
        char field[32];
        size_t n = 0;
        while (!at_eol() && text[p] != ',') {
            if (n + 1 < sizeof field) field[n++] = text[p];
            ++p;
        }
        field[n] = '\0';
        // A newline is left alone, so asking for more fields than a line has gives 0 for each
        // missing one and never runs into the next line: "S8" yields width 8 and height 0.
        if (!at_end() && text[p] == ',') ++p;
        return std::atol(field);
    }
    // Lists the layout characters that may stand between pixel digits, which lets one glyph be
    // spread over several quoted or continued lines.
    static bool between_pixels(char c) {
        return c == '\n' || c == '\r' || c == '\\' || c == '\'' || c == '"' || c == '\t' || c == ' ';
    }
};

bool read_ktf_file(std::FILE* f, std::string& out) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    return true;
}

// Tries the name as given first, then each directory of the list in turn. The caller must close
// the file it gets; on failure the result is null and the bare name is passed back for the error
// message.
std::FILE* open_ktf(const char* name, std::string& tried) {
    const std::string here = std::string(name) + ".ktf";
    if (std::FILE* f = dos_fopen(here.c_str(), "r")) return f;
    // The font directories: a list separated by ";", without the quotes
    // that may surround it.
    std::string list = font_directory();
    // The cut comes before the quotes are removed, so an overlong list loses its closing quote
    // along with its tail.
    if (list.size() > 129) list.resize(129);
    if (!list.empty() && list.front() == '"') list.erase(0, 1);
    if (!list.empty() && list.back() == '"') list.pop_back();
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(';', start);
        // For "a;b" the first round takes "a" and moves start to 2; the second finds no semicolon,
        // takes the rest, "b", and ends the search if that fails too.
        const std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string path = dir + "/" + name + ".ktf";
        std::string norm;
        for (char c : path) {
            if (c == '/') c = '\\';
            // Drops a doubled separator, so a directory that already ends in one still works:
            // "C:\FONTS\" with the name "small" becomes "c:\fonts\small.ktf".
            if (c == '\\' && !norm.empty() && norm.back() == '\\') continue;
            // The cast is required because tolower is undefined for negative values, which a plain
            // char above 127 may have.
            norm += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (std::FILE* f = dos_fopen(norm.c_str(), "r")) return f;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    tried = name;
    return nullptr;
}

// The largest glyph a .ktf record may give: its block stays below 64 KB.
bool ktf_size_ok(long w, long h) {
    // The 8 is the extra that loadktf asks of new_glyph. 255 x 256 + 8 = 65288 passes and 256 x
    // 256 does not; a zero side is allowed and gives a glyph without pixels.
    return w >= 0 && h >= 0 && w <= 0xFFFF && h <= 0xFFFF && w * h + 8 < 0x10000;
}

}  // namespace

void loadktf(vgaprn_shapefont* record, const char* name) {
    if (record == nullptr) return;
    // This has to happen while count still describes the old table; the new count is only set
    // further down.
    if (record->loaded != 0) vgaprn_font_free(record);
    std::string tried;
    std::FILE* f = open_ktf(name ? name : "", tried);
    if (f == nullptr) {
        svcs_clue(tried.c_str());
        svcs_abort(30);
    }
    KtfReader in;
    read_ktf_file(f, in.text);
    std::fclose(f);

    record->cell_width = 8;
    record->cell_height = 10;
    // With 256 slots starting at code 0, the slot number equals the character code, which is why
    // shapes is indexed by code directly below.
    record->count = 256;
    record->first = 0;
    record->upper = 0;

    // Both passes read the whole file; the first only looks for glyphs, the
    // second stores them.
    for (int pass = 1; pass <= 2; ++pass) {
        // Each pass starts from the top, so the S, U and P records are applied twice, with the
        // same result.
        in.p = 0;
        bool any_glyph = false;
        while (!in.at_end()) {
            const char kind = in.text[in.p];
            if (kind == '\n') {
                ++in.p;
                continue;
            }
            ++in.p;
            switch (kind) {
            case 'S': {
                const long w = in.number();
                const long h = in.number();
                record->cell_width = static_cast<int16_t>(w);
                record->cell_height = static_cast<int16_t>(h);
                in.skip_line();
                break;
            }
            case 'U': record->upper = in.number() != 0 ? 1 : 0; in.skip_line(); break;
            // The flag is a global rather than a field of the record, so selecting another font
            // leaves it as it is.
            case 'P': vgaprn_proportional = in.number() != 0 ? 1 : 0; in.skip_line(); break;
            case 'C': {
                const long code = in.number();
                const long w = in.number();
                const long h = in.number();
                // Set before the size test, so a record whose glyph is too large still counts as a
                // 'C' record for the check after the first pass.
                any_glyph = true;
                if (!ktf_size_ok(w, h)) {  // no such glyph can be stored: the record is passed over
                    in.skip_line();
                    break;
                }
                // When the header fills its line, the pixels begin on the following one; otherwise
                // they come right after the comma behind the height.
                const bool next_line = in.at_eol();  // the pixels start on the next line
                if (next_line && !in.at_end()) ++in.p;
                uint8_t* glyph = nullptr;
                // In the first pass, or for a code without a slot, no block is made, yet the
                // pixels are still read past so that the next record is found.
                if (pass == 2 && code >= 0 && code <= 255) {
                    glyph = new_glyph(uint16_t(w), uint16_t(h), 8);
                    if (glyph == nullptr) {
                        svcs_clue("loadktf");
                        svcs_abort(10);
                    }
                }
                long got = 0;
                const long want = w * h;
                // Counts pixels rather than characters, as layout characters do not add to the
                // total. If the text ends early, the remaining pixels keep the zeros of new_glyph.
                while (got < want && !in.at_end()) {
                    const char c = in.text[in.p++];
                    if (KtfReader::between_pixels(c)) continue;
                    // The distance from '0' gives the colour index, so '3' becomes 3 and the
                    // characters after '9' go on from 10, up to '?' for 15, the last index the
                    // painter draws.
                    if (glyph) glyph[4 + got] = static_cast<uint8_t>(c - '0');
                    ++got;
                }
                // Drops what is left of the last pixel line. A glyph without pixels whose header
                // filled its line is the exception: the position is then already at the next
                // record, which must not be skipped.
                if (want > 0 || !next_line) in.skip_line();
                if (glyph) {
                    farfree(record->shapes[code]);
                    record->shapes[code] = glyph;
                }
                break;
            }
            default: in.skip_line(); break;
            }
        }
        if (pass == 1) {
            if (!any_glyph) {
                svcs_clue("loadktf: no 'C' records");
                svcs_abort(105);
            }
            // Allocated between the passes, once a glyph is known to exist and before the second
            // pass stores into it.
            record->shapes = static_cast<uint8_t**>(farcalloc(256, sizeof(uint8_t*)));
            if (record->shapes == nullptr) {
                svcs_clue("fontp->shapes");
                svcs_abort(10);
            }
        }
    }
    record->loaded = 1;
}

// Shape fonts from .fnt/.gsk/.gso and .ktf files in a temporary directory,
// and the painter drawing them.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "font_files_fixture.h"

using files_test::bytes_of;
using files_test::write_bytes;

namespace {

// Fonts are loaded from small files written into a temporary directory, then checked slot by slot
// or drawn on the screen. One format splits a font into a .fnt description, a .gsk index and a
// .gso block of glyph bytes; the other, .ktf, holds everything in one text file. Both fill the
// same record, where a character's glyph sits at its code minus the font's first code. Failed
// loads end the process, so they run in a child whose output this function sends to stderr, where
// EXPECT_EXIT looks for the clue.
void to_stderr(const char* data, size_t len) { std::fwrite(data, 1, len, stderr); }

// A .gso: an 8-byte header block, then glyphs at the offsets given.
std::vector<uint8_t> gso(const std::vector<std::pair<size_t, std::vector<uint8_t>>>& glyphs) {
    // The block takes ten bytes, its length 8 in two bytes and then eight zeros, so the first
    // glyph can start at offset 10.
    std::vector<uint8_t> out = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [offset, bytes] : glyphs) {
        // Growing only when needed lets glyphs come in any order. With A at 10 and B at 20, bytes
        // 18 and 19 remain zero.
        if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(offset));
    }
    return out;
}

// Width and height take two bytes each, low byte first, followed by the pixels row by row: here 2
// by 2, with rows 1, 0 and 3, 20.
const std::vector<uint8_t> kGlyphA = {2, 0, 2, 0, 1, 0, 3, 20};  // a pixel of 20 has no colour
const std::vector<uint8_t> kGlyphB = {3, 0, 1, 0, 4, 4, 4};

class Fonts : public FontFiles {
protected:
    void text(const std::string& name, const std::string& body) { write_bytes(dir + "/" + name, bytes_of(body)); }
    // In the index, the number after "_" is the character code and the one after ":" the offset in
    // the .gso. Offsets 10 and 20 must match where the glyphs are placed below.
    void shape_font(const std::string& base, const std::string& fnt) {
        text(base + ".fnt", fnt);
        text(base + ".gsk", "glyphs of the test\nA _65 @33 : 10\nB _66 @34 : 20\nno code @35 : 10\n"
                            "no offset _67\nbelow _20 : 10\nabove _200 : 10\n");
        write_bytes(dir + "/" + base + ".gso", gso({{10, kGlyphA}, {20, kGlyphB}}));
    }
    uint8_t px(int x, int y) const { return s[y * 320 + x]; }
};

TEST_F(Fonts, FntDescriptionDefaultsAndIndexLines) {
    // Letters work in either case. With no line for height or first code, these come out as 10 and
    // 32, and the X line is ignored.
    shape_font("test", "W10\nn64\nX99\n");
    vgaprn_font_load(&font, "test");
    EXPECT_EQ(font.loaded, 1);
    EXPECT_EQ(font.cell_width, 10);
    EXPECT_EQ(font.cell_height, 10);
    EXPECT_EQ(font.first, 32);
    EXPECT_EQ(font.count, 64);
    EXPECT_EQ(font.upper, 0);
    ASSERT_NE(font.shapes[65 - 32], nullptr);
    EXPECT_EQ(std::vector<uint8_t>(font.shapes[33], font.shapes[33] + 8), kGlyphA);
    EXPECT_EQ(std::vector<uint8_t>(font.shapes[34], font.shapes[34] + 7), kGlyphB);
    // Lines without "_" or ":", or with a character the font has no slot
    // for, are skipped.
    for (int i = 0; i < 64; ++i)
        if (i != 33 && i != 34) {
            EXPECT_EQ(font.shapes[i], nullptr) << i;
        }
    // Loading a loaded record does nothing.
    uint8_t* a = font.shapes[33];
    // An unchanged pointer shows that the glyphs were not read a second time.
    vgaprn_font_load(&font, "test");
    EXPECT_EQ(font.shapes[33], a);
    // TearDown frees the same record again, so freeing has to leave it in a state that can be
    // freed once more.
    vgaprn_font_free(&font);
    EXPECT_EQ(font.loaded, 0);
    EXPECT_EQ(font.shapes, nullptr);
}

TEST_F(Fonts, FontDirectoryComesFromZamfontsAndNamesAreFoundInAnyCase) {
    ASSERT_EQ(mkdir((dir + "/FontDir").c_str(), 0700), 0);
    // Ten slots from code 60 cover 60 to 69, which puts 'A' in slot 5.
    shape_font("FontDir/Small", "f60\nh12\nw4\nN10\n");
    pc::dos_setenv("ZAMFONTS", "c:\\fontdir");
    // This call loads the font and also makes it current, so the globals checked below must follow
    // the record.
    vgaprn_font_shapes(&font, "SMALL");
    EXPECT_EQ(font.loaded, 1);
    EXPECT_EQ(font.first, 60);
    EXPECT_NE(font.shapes[65 - 60], nullptr);
    EXPECT_EQ(vgaprn_font_kind, 2);
    EXPECT_EQ(vgaprn_shapefont_current, &font);
    EXPECT_EQ(vgaprn_textfont, nullptr);
    EXPECT_EQ(vgaprn_cell_width, 4);
    EXPECT_EQ(vgaprn_cell_height, 12);
    EXPECT_EQ(vgaprn_fg, 15);
}

TEST_F(Fonts, ShapeGlyphsDrawThroughTheColourMap) {
    shape_font("test", "W5\n");
    vgaprn_font_shapes(&font, "test");
    vgaprn_scale(1, 1);  // a shape font leaves the scale as it is
    // A background of 9, which no glyph pixel maps to, shows which pixels were left untouched.
    std::memset(s, 9, 64000);
    vgaprn_colormap[1] = 40;
    vgaprn_colormap[0] = 41;
    vgaprn_x = 10;
    vgaprn_y = 10;
    // Transparent: pixel 0 and pixels without a colour leave the screen.
    EXPECT_EQ(vgaprn_putc('A'), 5);
    // Glyph pixels 1, 0, 3, 20: the first goes through the map to 40, the second is transparent, 3
    // keeps its own colour and 20 is skipped. The advance is the cell width of 5, not the glyph's
    // 2.
    EXPECT_EQ(px(10, 10), 40);
    EXPECT_EQ(px(11, 10), 9);
    EXPECT_EQ(px(10, 11), 3);
    EXPECT_EQ(px(11, 11), 9);
    // Opaque: pixel 0 takes colour-map entry 0.
    vgaprn_opaque = 1;
    // The previous putc moved the pen, so x is set back to draw over the same spot.
    vgaprn_x = 10;
    vgaprn_putc('A');
    EXPECT_EQ(px(11, 10), 41);
    EXPECT_EQ(px(11, 11), 9);
    // Proportional spacing advances by the glyph's own width, scaled.
    vgaprn_proportional = 1;
    vgaprn_xscale = 2;
    vgaprn_x = 0;
    // 'B' is 3 pixels wide, and 3 * 2 = 6.
    EXPECT_EQ(vgaprn_putc('B'), 6);
    EXPECT_EQ(vgaprn_x, 6);
    // A character without a glyph draws nothing and does not move.
    EXPECT_EQ(vgaprn_putc('C'), 0);
    EXPECT_EQ(vgaprn_x, 6);
}

// S holds the cell width and height; a C record holds code, width and height, then width * height
// pixels that may run over several lines. 'B' needs 2 * 2 = 4 pixels and collects 1, 2, 3 and 4
// from three lines.
const char kKtf[] =
    "E a font of the test\n"
    "\n"
    "S7,9\n"
    "U1\n"
    "P1\n"
    "C65,3,2,\n"
    "010\n"
    "111\n"
    "C66,2,2\n"
    "\"1 2\"\n"
    "'3'\\\n"
    "\t4\n"
    "# a line of another kind\n"
    "C300,2,1,12\n"
    "C67,1,1,?\n";

TEST_F(Fonts, KtfRecords) {
    text("test.ktf", kKtf);
    loadktf(&font, "test");
    EXPECT_EQ(font.loaded, 1);
    EXPECT_EQ(font.cell_width, 7);
    EXPECT_EQ(font.cell_height, 9);
    // With first code 0 and 256 slots, the character code itself is the index.
    EXPECT_EQ(font.first, 0);
    EXPECT_EQ(font.count, 256);
    EXPECT_EQ(font.upper, 1);
    // P1 switches a global, not a field of the record, so loading a font changes the spacing at
    // once.
    EXPECT_EQ(vgaprn_proportional, 1);
    ASSERT_NE(font.shapes['A'], nullptr);
    // Four size bytes and 3 * 2 pixels make ten bytes.
    EXPECT_EQ(std::vector<uint8_t>(font.shapes['A'], font.shapes['A'] + 10),
              (std::vector<uint8_t>{3, 0, 2, 0, 0, 1, 0, 1, 1, 1}));
    // Pixels split over lines with quotes, blanks and a backslash between
    // them load as the same glyph written on one line.
    vgaprn_shapefont one{};
    text("one.ktf", "C66,2,2,1234\n");
    loadktf(&one, "one");
    EXPECT_EQ(std::vector<uint8_t>(font.shapes['B'], font.shapes['B'] + 8),
              std::vector<uint8_t>(one.shapes['B'], one.shapes['B'] + 8));
    // The fixture frees only its own record, so this local one must be freed here.
    vgaprn_font_free(&one);
    // "?" is pixel value 15; codes outside 0..255 are read past.
    EXPECT_EQ(font.shapes['C'][4], 15);
    for (int c = 0; c < 256; ++c)
        if (c < 'A' || c > 'C') {
            EXPECT_EQ(font.shapes[c], nullptr) << c;
        }
    // Loading again frees what the record held first.
    text("test.ktf", "C90,1,1,5\n");
    // Unlike vgaprn_font_load, loadktf replaces the contents of a record that is already loaded.
    loadktf(&font, "test");
    EXPECT_EQ(font.shapes['A'], nullptr);
    EXPECT_EQ(font.shapes['Z'][4], 5);
}

TEST_F(Fonts, KtfIsSoughtInTheFontDirectories) {
    ASSERT_EQ(mkdir((dir + "/one").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Two").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/Two/Sub").c_str(), 0700), 0);
    text("Two/Sub/Found.KTF", "C65,1,1,7\n");
    // The first directory lacks the file, so the search must go on to the second. That entry also
    // has a doubled slash, a trailing slash and different case, and the whole value is in quotes.
    pc::dos_setenv("ZAMFONTS", "\"one;/Two//SUB/\"");
    loadktf(&font, "FOUND");
    EXPECT_EQ(font.shapes['A'][4], 7);
}

TEST_F(Fonts, LoadFailuresEndTheProgram) {
    struct Case {
        const char* name;
        // Setup writes just enough files for the load to get as far as the failure under test. The
        // lambdas capture nothing, as plain function pointers require, so the directory is passed
        // in.
        void (*setup)(const std::string& dir);
        void (*action)(vgaprn_shapefont* f);
        // A missing file ends with 30, a file without any C record with 105.
        int code;
        // This is a regular expression: four backslashes in the source match a single one in the
        // output.
        const char* clue;
    };
    const Case cases[] = {
        {"no .fnt", [](const std::string&) {}, [](vgaprn_shapefont* f) { vgaprn_font_load(f, "none"); }, 30,
         "clue:'.\\\\none.fnt'"},
        {"no .gsk",
         [](const std::string& d) { write_bytes(d + "/x.fnt", bytes_of("W8\n")); },
         [](vgaprn_shapefont* f) { vgaprn_font_load(f, "x"); }, 30, "clue:'.\\\\x.gsk'"},
        {"no .gso",
         [](const std::string& d) {
             write_bytes(d + "/x.fnt", bytes_of("W8\n"));
             // This adds x.gsk to a directory that the case before may share, so the "no .gsk"
             // case has to stay ahead of this one.
             write_bytes(d + "/x.gsk", bytes_of("_65 : 10\n"));
         },
         [](vgaprn_shapefont* f) { vgaprn_font_load(f, "x"); }, 30, "clue:'.\\\\x.gso'"},
        {"no .ktf", [](const std::string&) {}, [](vgaprn_shapefont* f) { loadktf(f, "gone"); }, 30, "clue:'gone'"},
        {"no C records",
         [](const std::string& d) { write_bytes(d + "/k.ktf", bytes_of("S8,8\nU1\nP1\n")); },
         [](vgaprn_shapefont* f) { loadktf(f, "k"); }, 105, "clue:'loadktf: no 'C' records'"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                pc::set_stdout_sink(to_stderr);
                c.setup(dir);
                vgaprn_shapefont f{};
                c.action(&f);
            },
            testing::ExitedWithCode(c.code), c.clue)
            << c.name;
    }
}

}  // namespace

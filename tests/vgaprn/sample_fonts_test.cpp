// The sample fonts the build makes, loaded through the real loaders and
// drawn by the painter, pixel for pixel against their sources.
#include <cstring>
#include <filesystem>
#include <string>

#include "font_files_fixture.h"
#include "mkdata.h"

namespace fs = std::filesystem;

namespace {

class SampleFonts : public FontFiles {
protected:
    void SetUp() override {
        FontFiles::SetUp();
        for (const char* name : {"ksnbold.fnt", "ksnbold.gsk", "ksnbold.gso", "ksnthin.ktf"})
            fs::copy_file(std::string(KESTRION_GAME_DIR) + "/" + name, dir + "/" + name);
    }

    mkdata::ShapeSet source(const char* name) {
        mkdata::ShapeSet set;
        std::string text;
        EXPECT_TRUE(mkdata::read_text(std::string(KESTRION_SOURCE_DIR) + "/data/fonts/" + name, text));
        EXPECT_TRUE(mkdata::parse_shapes(name, text, set));
        return set;
    }

    // Draws every printable character on a background of 1, 16 a line, and
    // compares each with its source glyph.  Returns the characters that
    // differ.
    std::string draw_and_compare(const mkdata::ShapeSet& set, int line_height) {
        std::memset(s, 1, 64000);
        std::vector<std::pair<int, int>> at(256);
        vgaprn_y = 0;
        vgaprn_x = 0;
        for (int c = 32; c < 127; ++c) {
            if ((c - 32) % 16 == 0 && c != 32) {
                vgaprn_x = 0;
                vgaprn_y = uint16_t(vgaprn_y + line_height);
            }
            at[c] = {vgaprn_x, vgaprn_y};
            vgaprn_putc(int16_t(c));
        }
        std::string wrong;
        EXPECT_EQ(set.shapes.size(), 95u);
        for (const mkdata::ShapeSource& g : set.shapes) {
            const auto [x0, y0] = at[g.code];
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x) {
                    const uint8_t p = g.pixels[size_t(y * g.w + x)];
                    if (s[(y0 + y) * 320 + x0 + x] != (p == 0 ? 1 : p)) {
                        wrong += char(g.code);
                        y = g.h;
                        break;
                    }
                }
        }
        return wrong;
    }
};

TEST_F(SampleFonts, BoldShapeFontDrawsItsSource) {
    vgaprn_font_builtin();  // the scale, as at start-up
    vgaprn_font_shapes(&font, "KSNBOLD");
    EXPECT_EQ(vgaprn_cell_width, 8);
    EXPECT_EQ(vgaprn_cell_height, 10);
    EXPECT_EQ(vgaprn_first, 32);
    EXPECT_EQ(vgaprn_count, 95);
    EXPECT_EQ(draw_and_compare(source("ksnbold.txt"), 12), "");
    // Fixed pitch: 16 glyphs a line.
    EXPECT_EQ(vgaprn_x, 15 * 8);
}

TEST_F(SampleFonts, ThinKtfFontDrawsItsSourceProportionally) {
    vgaprn_font_builtin();
    loadktf(&font, "ksnthin");
    vgaprn_font_shapes(&font, nullptr);
    EXPECT_EQ(vgaprn_proportional, 1);
    EXPECT_EQ(vgaprn_cell_height, 9);
    const mkdata::ShapeSet set = source("ksnthin.txt");
    EXPECT_EQ(draw_and_compare(set, 10), "");
    // The last line advanced by each glyph's own width.
    int width = 0;
    for (const auto& g : set.shapes)
        if (g.code >= 112) width += g.w;
    EXPECT_EQ(vgaprn_x, width);
}

}  // namespace

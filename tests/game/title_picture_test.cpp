// The title picture as the data builder makes it: a line-compressed picture
// that the game's reader decodes to the drawing, with the standard colours
// in the first 16 entries and the buttons filling the mouse hot spots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/rixfile.h"
#include "mkdata.h"
#include "pc/machine.h"
#include "svcs/palette.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = KESTRION_SOURCE_DIR "/data";

class TitlePicture : public ::testing::Test {
protected:
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        char path[] = "/tmp/title-picture-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        dir_ = path;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(TitlePicture, ReaderGetsBackTheDrawingAndItsPalette) {
    ASSERT_TRUE(mkdata::build_title(kData, dir_));
    std::string text;
    ASSERT_TRUE(mkdata::read_text(kData + "/title/ksnttl.txt", text));
    std::vector<uint8_t> pixels, palette;
    ASSERT_TRUE(mkdata::draw_title(text, pixels, palette));

    const std::string file = dir_ + "/ksnttl.lcr";
    rixfile_open(file.c_str());
    std::vector<uint8_t> read(320 * 200, 0xEE), pal(768, 0xEE);
    rixfile_palette(pal.data());
    rixfile_getblock(0, 0, 320, 200, read.data());
    rixfile_close();
    EXPECT_EQ(read, pixels);
    EXPECT_EQ(pal, palette);
    // Dialogs draw in colours 1..15 over the picture: those are the
    // standard ones.
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 48, vga_default_palette));
    // The compressed form, and smaller than the plain one by far.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char magic[3] = {};
    EXPECT_EQ(std::fread(magic, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_EQ(std::string(magic, 3), "LCR");
    EXPECT_LT(fs::file_size(file), 64000u / 2);
}

TEST_F(TitlePicture, ButtonsFillTheirHotSpotsExactly) {
    std::string text;
    ASSERT_TRUE(mkdata::read_text(kData + "/title/ksnttl.txt", text));
    std::vector<uint8_t> px, palette;
    ASSERT_TRUE(mkdata::draw_title(text, px, palette));
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 320 + x]; };
    struct Spot {
        int x1, y1, x2, y2;
    } spots[] = {{15, 142, 49, 153}, {23, 155, 57, 166}, {31, 168, 65, 179}, {39, 181, 71, 192}};
    const uint8_t rim = at(15, 142);
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.x1);
        for (int x = s.x1; x <= s.x2; ++x) {
            EXPECT_EQ(at(x, s.y1), rim);
            EXPECT_EQ(at(x, s.y2), rim);
            EXPECT_NE(at(x, s.y1 - 1), rim);
            EXPECT_NE(at(x, s.y2 + 1), rim);
        }
        for (int y = s.y1; y <= s.y2; ++y) {
            EXPECT_EQ(at(s.x1, y), rim);
            EXPECT_EQ(at(s.x2, y), rim);
            EXPECT_NE(at(s.x1 - 1, y), rim);
            EXPECT_NE(at(s.x2 + 1, y), rim);
        }
    }
}

TEST_F(TitlePicture, BadSourcesAreRefusedWithTheirLine) {
    const char* bad[] = {
        "colour 300 0 0 0",
        "ramp 20 10 0 0 0 1 1 1",
        "bogus 1 2 3",
        "text left 0 0 15 -1 Q",  // no pixel glyph for Q
        "word 160 10 30 0 64 95 1 4 Z",
    };
    for (const char* line : bad) {
        std::vector<uint8_t> px, pal;
        EXPECT_FALSE(mkdata::draw_title(std::string("# ok\n") + line + "\n", px, pal)) << line;
    }
}

}  // namespace

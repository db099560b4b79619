// The browser page's icons: every size of the source drawn, the rings with
// their gaps and the shapes in their colours, later lines over earlier ones,
// the real source's icons written as PNG files, and sources refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/common/png.h"
#include "mkdata.h"

namespace {

// The colour at (x, y) in units of the 100 x 100 square.
uint32_t at(const pc::Picture& p, double x, double y) {
    const int px = int(x * p.width / 100), py = int(y * p.height / 100);
    return p.rgb[size_t(py) * size_t(p.width) + size_t(px)];
}

TEST(IconsTest, DrawsEverySizeWithTheRingsGapsAndShapes) {
    const std::string text =
        "size 64   # small\n"
        "size 200\n"
        "background 0 0 40\n"
        "ring 50 50 40 8 0,4 255 0 0\n"        // segments 0 (right) and 4 (top) left out
        "disc 50 50 10 0 255 0\n"
        "shape 255 255 255 40,40 60,40 60,60\n"  // over the disc's upper right half
        "\n";
    std::vector<pc::Picture> icons;
    ASSERT_TRUE(mkdata::draw_icons(text, icons));
    ASSERT_EQ(icons.size(), 2u);
    for (const pc::Picture& p : icons) {
        SCOPED_TRACE(p.width);
        EXPECT_EQ(p.height, p.width);
        EXPECT_EQ(at(p, 2, 2), 0x000028u) << "the background";
        EXPECT_EQ(at(p, 10, 47), 0xFF0000u) << "the ring on the left (segment 8)";
        EXPECT_EQ(at(p, 47, 90), 0xFF0000u) << "below (segment 12)";
        EXPECT_EQ(at(p, 90, 47), 0x000028u) << "the gap on the right";
        EXPECT_EQ(at(p, 47, 10), 0x000028u) << "the gap at the top (segment 4, just left of straight up)";
        EXPECT_EQ(at(p, 53, 10), 0xFF0000u) << "segment 3, just right of it";
        EXPECT_EQ(at(p, 45, 53), 0x00FF00u) << "the disc";
        EXPECT_EQ(at(p, 58, 45), 0xFFFFFFu) << "the shape over the disc";
    }
    EXPECT_EQ(icons[0].width, 64);
    EXPECT_EQ(icons[1].width, 200);
}

TEST(IconsTest, RefusesBrokenSources) {
    const char* broken[] = {
        "background 0 0 0\n",                          // no size
        "size 8\n",                                    // too small
        "size 64\nring 50 50 40 4 16 255 0 0\n",       // no segment 16
        "size 64\nring 50 50 40 4 1,x 255 0 0\n",
        "size 64\ndisc 50 50 10 256 0 0\n",            // colour out of range
        "size 64\nshape 1 2 3 10,10 20,20\n",          // two points
        "size 64\nshape 1 2 3 10,10 20;20 30,30\n",
        "size 64\nstar 50 50\n",
    };
    for (const char* text : broken) {
        std::vector<pc::Picture> icons;
        EXPECT_FALSE(mkdata::draw_icons(text, icons)) << text;
    }
}

TEST(IconsTest, TheSourceGivesThePagesIconsAsPng) {
    const std::string out = testing::TempDir() + "kestrion-icons-test";
    std::filesystem::remove_all(out);
    ASSERT_TRUE(mkdata::build_icons(KESTRION_SOURCE_DIR "/data", out));
    for (const int size : {192, 512}) {
        const std::string file = out + "/kestrion-" + std::to_string(size) + ".png";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
    }
    std::filesystem::remove_all(out);
}

}  // namespace

// The data builder's font and colour map: the same bytes on every run, the
// shape of what it writes, and sources it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mkdata.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = KESTRION_SOURCE_DIR "/data";

std::string temp_dir() {
    char path[] = "/tmp/fight-mkdata-XXXXXX";
    EXPECT_NE(mkdtemp(path), nullptr);
    return path;
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class MkdataTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = temp_dir();
        b_ = temp_dir();
    }
    void TearDown() override {
        fs::remove_all(a_);
        fs::remove_all(b_);
    }
    std::string a_, b_;
};

TEST_F(MkdataTest, FontIsTheSameOnEveryRunAndHoldsEveryPrintable) {
    ASSERT_TRUE(mkdata::build_font(kData, a_));
    ASSERT_TRUE(mkdata::build_font(kData, b_));
    const auto font = slurp(a_ + "/ksnf4.f");
    EXPECT_EQ(font, slurp(b_ + "/ksnf4.f"));
    EXPECT_FALSE(fs::exists(a_ + "/ksnf4.f.tmp"));
    // One record for each code 32..126, in order, filling the file exactly.
    size_t pos = 0;
    for (int code = 32; code <= 126; ++code) {
        ASSERT_LT(pos + 1, font.size()) << code;
        EXPECT_EQ(font[pos], code);
        const int n = static_cast<int8_t>(font[pos + 1]);
        ASSERT_GE(n, code == 32 ? 0 : 1) << code;
        pos += 2 + 4 * n;
    }
    EXPECT_EQ(pos, font.size());
}

TEST_F(MkdataTest, ColourMapIsTheSameOnEveryRunAndBright) {
    ASSERT_TRUE(mkdata::build_colormap(kData, a_));
    ASSERT_TRUE(mkdata::build_colormap(kData, b_));
    const auto map = slurp(a_ + "/ksncolor.xxx");
    ASSERT_EQ(map.size(), 38400u);
    EXPECT_EQ(map, slurp(b_ + "/ksncolor.xxx"));
    for (size_t i = 0; i < map.size(); ++i) ASSERT_TRUE(map[i] >= 9 && map[i] <= 15) << i;

    auto at = [&](int x, int y) { return map[80 * y + x / 8]; };
    const int background = at(500, 400);
    // The three rings at rest, left, right, above and below the centre: one
    // colour a ring wherever it is met, each its own.
    const int ring0 = at(320 - 38, 240), ring1 = at(320 - 52, 240), ring2 = at(320 - 66, 240);
    for (int r : {38, 52, 66}) {
        const int c = at(320 - r, 240);
        EXPECT_EQ(at(320 + r, 240), c) << r;
        EXPECT_EQ(at(320, 240 - r), c) << r;
        EXPECT_EQ(at(320, 240 + r), c) << r;
        // The second chord of a double segment, one pixel out, and the chord's
        // middle, a little inside the circle.
        EXPECT_EQ(at(320 + r + 1, 240), c) << r;
        const int mid = static_cast<int>(r * std::cos(M_PI / 16));
        EXPECT_EQ(at(320 + mid, 240), c) << r;
    }
    EXPECT_NE(ring0, ring1);
    EXPECT_NE(ring1, ring2);
    EXPECT_NE(ring0, ring2);
    for (int c : {ring0, ring1, ring2}) EXPECT_NE(c, background);
    // The score at the top left and the spare ships at the top right.
    const int score = at(8, 6), icons = at(600, 8);
    EXPECT_NE(score, background);
    EXPECT_NE(icons, background);
    EXPECT_NE(score, icons);
    EXPECT_EQ(at(85, 10), score);
    EXPECT_EQ(at(567, 14), icons);
    EXPECT_EQ(at(633, 2), icons);
}

TEST_F(MkdataTest, RefusesBrokenSources) {
    struct {
        const char* name;
        const char* file;
        const char* text;
    } cases[] = {
        {"font: point off the grid", "font/ksnf4.txt", "'A' 0,0 9,0\n"},
        {"font: not a quoted character", "font/ksnf4.txt", "A 0,0 1,1\n"},
        {"font: empty polyline", "font/ksnf4.txt", "'A' 0,0 1,1 / / 2,2\n"},
        {"font: characters missing", "font/ksnf4.txt", "'A' 0,0 1,1\n"},
        {"map: dark colour", "colormap/ksncolor.txt", "fill 3\n"},
        {"map: no fill", "colormap/ksncolor.txt", "rect 0 0 10 10 12\n"},
        {"map: unknown command", "colormap/ksncolor.txt", "fill 11\ncircle 1 2 3 12\n"},
        {"map: missing figure", "colormap/ksncolor.txt", "fill 11\nring 320 240 10 12\n"},
    };
    for (const auto& c : cases) {
        const std::string data = temp_dir();
        put(data + "/" + c.file, c.text);
        const bool font = std::string(c.file).rfind("font", 0) == 0;
        const bool ok = font ? mkdata::build_font(data, a_) : mkdata::build_colormap(data, a_);
        EXPECT_FALSE(ok) << c.name;
        fs::remove_all(data);
    }
    EXPECT_FALSE(fs::exists(a_ + "/ksnf4.f"));
    EXPECT_FALSE(fs::exists(a_ + "/ksncolor.xxx"));
}

}  // namespace

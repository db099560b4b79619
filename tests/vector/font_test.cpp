// The stroke font: loading and the index walk over a hand-made file, drawing
// glyphs and text with the band, the missing file, and the font that the
// data builder makes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/game_fixture.h"

namespace {

std::string write_temp(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/fight-font-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

// Records: 'A' (replaced later), 'B', a code outside the range, the
// replacement 'A', an empty space, and a 'C' cut short after one of its two
// strokes.
const std::vector<uint8_t> kFixture = {
    65, 1, 0, 0xFE, 0, 0,                        // 0: 'A' (0,-2)-(0,0)
    66, 2, 0xFF, 0, 1, 0, 0, 0xFF, 0, 0xFF,      // 6: 'B'
    200, 1, 0, 0, 0, 0,                          // 16: code outside 32..127
    65, 1, 0xFE, 0, 2, 0,                        // 22: 'A' (-2,0)-(2,0)
    32, 0,                                       // 28: space
    67, 2, 0, 0, 1, 1,                           // 30: 'C', cut short
};

class FontTest : public QuietWave {
protected:
    void SetUp() override {
        QuietWave::SetUp();
        path_ = write_temp(kFixture);
        font_load(&font_, path_.c_str());
    }
    void TearDown() override {
        std::remove(path_.c_str());
        farfree(font_.data);
        farfree(font_.index);
        vec_font_use(&vec_font, 10);
        QuietWave::TearDown();
    }
    std::string path_;
    VecFont font_{};
};

TEST_F(FontTest, IndexWalk) {
    ASSERT_EQ(font_.length, kFixture.size());
    struct {
        int code;
        uint16_t entry;
    } cases[] = {
        {'A', 23}, {'B', 7}, {' ', 29}, {'C', 31}, {'D', 0xFFFF}, {127, 0xFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(font_.index[c.code - 32], c.entry) << char(c.code);
}

TEST_F(FontTest, GlyphsDrawTheirStrokesOnly) {
    vec_glyph(100, 50, 'A');  // the later record: a horizontal stroke
    EXPECT_EQ(lit_pixels(), (PixelSet{{98, 50}, {99, 50}, {100, 50}, {101, 50}, {102, 50}}));
    clear_buffer();
    vec_glyph(200, 60, 'C');  // only the stroke inside the file
    EXPECT_EQ(lit_pixels(), (PixelSet{{200, 60}, {201, 61}}));
    clear_buffer();
    vec_glyph(200, 60, 'D');
    vec_glyph(200, 60, 200);
    EXPECT_EQ(lit_count(), 0);
}

TEST_F(FontTest, TextAdvancesAndWidensTheBand) {
    vec_text(100, 50, "AB");
    EXPECT_TRUE(pixel(98, 50));
    EXPECT_TRUE(pixel(109, 50));  // 'B' one advance on
    EXPECT_TRUE(pixel(110, 49));
    // Cells from (100 - 5) / 8 to (110 + 5) / 8, end one past.
    EXPECT_EQ(vec_band.first_col, 11);
    EXPECT_EQ(vec_band.end_col, 15);
    EXPECT_EQ(vec_band.first_row, 49);
    EXPECT_EQ(vec_band.end_row, 51);
}

TEST_F(FontTest, TextWithoutStrokesLeavesAnEmptyBandEmpty) {
    vec_text(100, 50, "  D ");
    vec_text(100, 50, "");
    EXPECT_EQ(vec_band.first_col, VEC_BAND_EMPTY);
    EXPECT_EQ(lit_count(), 0);
}

TEST_F(FontTest, BandIsLimitedToTheRow) {
    vec_text(636, 50, "AA");
    EXPECT_EQ(vec_band.end_col, 80);
    clear_buffer();
    vec_text(2, 50, "A");
    EXPECT_EQ(vec_band.first_col, 0);
}

void write_stdout_to_stderr(const char* data, size_t len) { fwrite(data, 1, len, stderr); }

using FontDeathTest = QuietWave;

TEST_F(FontDeathTest, MissingFileEndsWithCode30AndTheClue) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pc::set_stdout_sink(write_stdout_to_stderr);
            VecFont f{};
            font_load(&f, "no-such-font.f");
        },
        ::testing::ExitedWithCode(30), "font file 'no-such-font.f' missing");
}

// The game's own font: every printable character has strokes inside its
// cell, and the game's texts light nothing outside their cells.
TEST_F(QuietWave, GameFontCoversThePrintableCharacters) {
    VecFont f{};
    font_load(&f, KESTRION_GAME_DIR "/ksnf4.f");
    for (int c = 33; c <= 126; ++c) {
        const uint16_t e = f.index[c - 32];
        ASSERT_NE(e, 0xFFFF) << char(c);
        const int n = static_cast<int8_t>(f.data[e]);
        EXPECT_GT(n, 0) << char(c);
        const int8_t* s = reinterpret_cast<const int8_t*>(f.data + e + 1);
        for (int i = 0; i < 4 * n; i += 2) {
            EXPECT_TRUE(s[i] >= -3 && s[i] <= 3) << char(c);
            EXPECT_TRUE(s[i + 1] >= -6 && s[i + 1] <= 5) << char(c);
        }
    }
    const char* text = "PAUSED - Press any key to Continue";
    vec_text(150, 240, text);
    const int len = static_cast<int>(std::strlen(text));
    for (const auto& p : lit_pixels()) {
        EXPECT_GE(p.first, 150 - 5);
        EXPECT_LT(p.first, 150 - 5 + 10 * len);
        EXPECT_GE(p.second, 240 - 6);
        EXPECT_LE(p.second, 240 + 5);
    }
    EXPECT_GT(lit_count(), 200);
    farfree(f.data);
    farfree(f.index);
}

}  // namespace

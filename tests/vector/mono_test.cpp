// The mono frame buffer: points, lines and the dirty band.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vector/mono.h"

namespace {

// Points and lines are drawn into a one-bit-per-pixel buffer and compared with exact pixels and
// exact band edges. The fixture points the global vec_buffer at its own array and empties the
// global vec_band, so a test starts black with no band. Drawing changes both; tests read pixels
// back through lit and lit_count. Band columns count bytes of eight pixels, band rows count pixel
// rows, and both end values are one past the last.
class Mono : public ::testing::Test {
protected:
    uint8_t buffer[VEC_BYTES];
    void SetUp() override {
        std::memset(buffer, 0, sizeof buffer);
        vec_buffer = buffer;
        vec_band_empty();
    }
    // The leftmost pixel of a byte is its top bit: x = 10 reads byte 1 with mask 0x20. Nothing is
    // range-checked, so callers must pass points inside the buffer.
    bool lit(int x, int y) const { return buffer[80 * y + x / 8] & (0x80 >> (x & 7)); }
    int lit_count() const {
        int n = 0;
        for (uint8_t b : buffer) n += __builtin_popcount(b);
        return n;
    }
};

TEST_F(Mono, PointsSetAndClearTheirBitAndGrowTheBand) {
    vec_plot(639, 479);
    // 80 * 479 + 79 = 38399 is the last byte, and 639 & 7 = 7 selects its lowest bit.
    EXPECT_EQ(buffer[38399], 0x01);
    EXPECT_EQ(vec_band.first_col, 79);
    EXPECT_EQ(vec_band.end_col, 80);
    EXPECT_EQ(vec_band.first_row, 479);
    EXPECT_EQ(vec_band.end_row, 480);
    // The band is a union: the second point pulls the first edges in and must leave the end edges
    // at 80 and 480.
    vec_plot(8, 2);
    EXPECT_EQ(buffer[80 * 2 + 1], 0x80);
    EXPECT_EQ(vec_band.first_col, 1);
    EXPECT_EQ(vec_band.first_row, 2);
    EXPECT_EQ(vec_band.end_col, 80);
    EXPECT_EQ(vec_band.end_row, 480);

    vec_band_empty();
    // Erasing has to widen the band as well, or the cleared pixel would never reach the screen.
    vec_unplot(639, 479);
    EXPECT_EQ(buffer[38399], 0x00);
    EXPECT_EQ(vec_band.first_col, 79);
    EXPECT_EQ(vec_band.end_row, 480);
}

TEST_F(Mono, PointsOutsideTheBufferAreDropped) {
    // Row 480 starts at 38400, one past the buffer. The last point gives 80 * 818 + 79 = 65519,
    // still under 65536, so a 16-bit offset does not wrap back into view.
    struct {
        int16_t x, y;
    } outside[] = {{0, 480}, {100, 500}, {0, -1}, {639, 818}};
    for (auto p : outside) {
        vec_plot(p.x, p.y);
        vec_plot_fast(p.x, p.y);
        EXPECT_EQ(lit_count(), 0) << p.x << "," << p.y;
        EXPECT_EQ(vec_band.first_col, VEC_BAND_EMPTY) << p.x << "," << p.y;
    }
}

TEST_F(Mono, PointPastTheRightEdgeLandsOnTheNextRow) {
    // 640 / 8 = 80, and 80 * 5 + 80 is the first byte of row 6.
    vec_plot(640, 5);
    EXPECT_TRUE(lit(0, 6));
    EXPECT_EQ(lit_count(), 1);
    // The band covers the byte that really changed and stays inside a row.
    EXPECT_EQ(vec_band.first_col, 0);
    EXPECT_EQ(vec_band.end_col, 1);
    EXPECT_EQ(vec_band.first_row, 6);
    EXPECT_EQ(vec_band.end_row, 7);
    vec_plot_fast(640, 7);
    EXPECT_TRUE(lit(0, 8));
}

TEST_F(Mono, PointLeftOfTheScreenNeverWidensTheBand) {
    vec_plot(-1, 10);  // column 8191 as an unsigned shift: a byte of row 112
    EXPECT_EQ(lit_count(), 1);
    EXPECT_LE(vec_band.end_col, 80);
    EXPECT_LE(vec_band.end_row, 480);
    // 8191 + 800 = 8991, which is 112 rows of 80 plus column 31; -1 & 7 is 7, hence the lowest
    // bit.
    EXPECT_TRUE(buffer[(8191 + 800) % 65536] & 0x01);
}

// Band values follow from the line's ends: x from 15 to 17 touches bytes 1 and 2, giving 1 and 3;
// y from 4 to 10 gives 4 and 11.
struct LineCase {
    const char* name;
    int16_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;  // exactly these are lit
    uint16_t first_col, end_col, first_row, end_row;
};

TEST_F(Mono, LinesSetTheirPixelsAndTheBandOfTheirEnds) {
    const LineCase cases[] = {
        {"one point", 7, 9, 7, 9, {{7, 9}}, 0, 1, 9, 10},
        {"horizontal, right to left", 10, 5, 3, 5,
         {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}, 0, 2, 5, 6},
        {"vertical", 20, 3, 20, 6, {{20, 3}, {20, 4}, {20, 5}, {20, 6}}, 2, 3, 3, 7},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0, 1, 0, 4},
        {"x-major", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, 0, 1, 0, 3},
        {"y-major", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}, 0, 1, 0, 4},
        {"steep up-left", 17, 10, 15, 4,
         {{17, 10}, {17, 9}, {16, 8}, {16, 7}, {16, 6}, {15, 5}, {15, 4}}, 1, 3, 4, 11},
        {"both x left of the screen", -5, 10, -1, 20, {}, VEC_BAND_EMPTY, VEC_BAND_EMPTY,
         VEC_BAND_EMPTY, VEC_BAND_EMPTY},
        {"both y below the screen", 5, 480, 50, 900, {}, VEC_BAND_EMPTY, VEC_BAND_EMPTY,
         VEC_BAND_EMPTY, VEC_BAND_EMPTY},
        {"both x right of the screen", 640, 0, 700, 10, {}, VEC_BAND_EMPTY, VEC_BAND_EMPTY,
         VEC_BAND_EMPTY, VEC_BAND_EMPTY},
    };
    for (const auto& c : cases) {
        // The band only grows, so each case needs a cleared buffer and an empty band.
        SetUp();
        vec_line(c.x1, c.y1, c.x2, c.y2);
        for (auto [x, y] : c.pixels) EXPECT_TRUE(lit(x, y)) << c.name << " " << x << "," << y;
        EXPECT_EQ(lit_count(), static_cast<int>(c.pixels.size())) << c.name;
        EXPECT_EQ(vec_band.first_col, c.first_col) << c.name;
        EXPECT_EQ(vec_band.end_col, c.end_col) << c.name;
        EXPECT_EQ(vec_band.first_row, c.first_row) << c.name;
        EXPECT_EQ(vec_band.end_row, c.end_row) << c.name;
    }
}

TEST_F(Mono, UnlineClearsExactlyWhatLineSets) {
    std::memset(buffer, 0xFF, sizeof buffer);
    std::vector<uint8_t> all_set(buffer, buffer + VEC_BYTES);
    uint8_t drawn[VEC_BYTES];
    const int16_t lines[][4] = {{10, 10, 300, 77}, {600, 5, 13, 470}, {50, 400, 52, 20}, {0, 0, 639, 479}};
    for (auto& l : lines) {
        uint8_t* saved = vec_buffer;
        std::memset(drawn, 0, sizeof drawn);
        // The same line is drawn alone into a second buffer, which gives the mask of pixels that
        // the erase must clear.
        vec_buffer = drawn;
        vec_line(l[0], l[1], l[2], l[3]);
        vec_buffer = saved;
        // Erasing over pixels that another object had set too clears them.
        vec_unline(l[0], l[1], l[2], l[3]);
        for (int i = 0; i < VEC_BYTES; ++i)
            ASSERT_EQ(buffer[i], static_cast<uint8_t>(all_set[i] & ~drawn[i])) << "byte " << i;
        // Erased pixels stay erased for the next line, so the expected contents are carried along.
        std::memcpy(all_set.data(), buffer, VEC_BYTES);
    }
}

TEST_F(Mono, LinePartlyOffTheScreenDrawsItsVisiblePixels) {
    // Not clipped: the pixels inside land, those outside the buffer are
    // dropped, and the band stays within the buffer.
    vec_line(5, -3, 5, 3);
    for (int y = 0; y <= 3; ++y) EXPECT_TRUE(lit(5, y));
    // Only the ends count for the band. The end at y = -3 adds nothing, which leaves row 3 alone.
    EXPECT_EQ(vec_band.first_row, 3);
    EXPECT_EQ(vec_band.end_row, 4);
}

TEST_F(Mono, ClearLeavesTheBandAlone) {
    vec_line(0, 0, 100, 100);
    VecBand before = vec_band;
    // Since clearing does not widen the band, the cleared screen is shown with vec_present_all,
    // not with vec_present.
    vec_clear();
    EXPECT_EQ(lit_count(), 0);
    EXPECT_EQ(vec_band.first_col, before.first_col);
    EXPECT_EQ(vec_band.end_row, before.end_row);
}

}  // namespace

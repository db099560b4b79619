// Presenting the band to the planes of mode 12h through the map mask, and
// the colour map file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pc/bus.h"
#include "../common/game_fixture.h"

namespace {

// Presenting copies the cells inside the band from the mono buffer to the four planes, choosing
// planes by each cell's colour, and then empties the band. Some tests replace the sequencer ports
// with a spy that logs port and value here in order; others leave the adapter in place and read
// its planes back. The last test covers loading the colour map.
std::vector<std::pair<uint16_t, uint8_t>> g_writes;
uint8_t spy_read(uint16_t) { return 0; }
void spy_write(uint16_t port, uint8_t value) { g_writes.emplace_back(port, value); }

class Present : public GameScreen {
protected:
    // Watches the sequencer ports instead of the adapter.
    void spy() {
        // The log is global and outlives a test, so it is emptied first. While the spy is mapped
        // the adapter sees no map mask writes, so plane contents cannot be checked after this.
        g_writes.clear();
        pc::map_ports(0x3C4, 0x3C5, spy_read, spy_write);
    }
    static uint8_t plane_byte(int plane, uint16_t offset) {
        // The index must be written before its data. Video memory reads then return the chosen
        // plane only.
        outportb(0x3CE, 4);  // graphics controller: read map select
        outportb(0x3CF, static_cast<uint8_t>(plane));
        return peekb(0xA000, offset);
    }
};

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

TEST_F(Present, MapMaskIsWrittenOnlyWhenTheColourChanges) {
    struct {
        const char* name;
        std::vector<uint8_t> colours;  // of the cells of row 0 from column 0
        int16_t x_end;                 // last pixel lit in row 0
        // Each colour change costs a pair: index 2 to 3C4, then the mask to 3C5. Pixels 0 to 39
        // fill five cells, and colours 3, 3, 5, 5, 3 make three runs, so six writes.
        Writes writes;
    } cases[] = {
        {"one byte", {9}, 0, {{0x3C4, 2}, {0x3C5, 9}}},
        {"one colour", {4, 4, 4}, 23, {{0x3C4, 2}, {0x3C5, 4}}},
        {"three runs", {3, 3, 5, 5, 3}, 39,
         {{0x3C4, 2}, {0x3C5, 3}, {0x3C4, 2}, {0x3C5, 5}, {0x3C4, 2}, {0x3C5, 3}}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.colours.size(); ++i) vec_colour_map[i] = c.colours[i];
        vec_line(0, 0, c.x_end, 0);
        spy();
        vec_present();
        EXPECT_EQ(g_writes, c.writes) << c.name;
        EXPECT_EQ(vec_band.first_col, VEC_BAND_EMPTY) << c.name;
        EXPECT_EQ(vec_band.end_row, VEC_BAND_EMPTY) << c.name;
    }
}

TEST_F(Present, FlushOfAnEmptyBandDoesNothing) {
    spy();
    // The preset 1 shows whether a flush did any work: it survives an empty band and is cleared
    // once there is something to present.
    wrap_flag = 1;
    vec_flush();
    EXPECT_TRUE(g_writes.empty());
    EXPECT_EQ(wrap_flag, 1);
    vec_plot(100, 100);
    vec_flush();
    EXPECT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(wrap_flag, 0);
    EXPECT_EQ(vec_band.first_col, VEC_BAND_EMPTY);
}

TEST_F(Present, CellsLandInThePlanesOfTheirColour) {
    // Four cells in a row, colours 1, 6, 15 and 0; a fifth left out of the band.
    const uint8_t colours[] = {1, 6, 15, 0, 2};
    for (int i = 0; i < 5; ++i) vec_colour_map[80 * 7 + 10 + i] = colours[i];
    // These bytes go straight into the buffer and leave the band alone; the two plots below mark
    // it. The second plot also turns 0x84 into 0x85, so the expected value is read from the
    // buffer.
    for (int i = 0; i < 5; ++i) vec_buffer[80 * 7 + 10 + i] = uint8_t(0x81 + i);
    vec_plot(80, 7);   // band: column 10 ...
    vec_plot(111, 7);  // ... to 13, row 7
    vec_present();
    for (int i = 0; i < 5; ++i) {
        uint16_t off = uint16_t(80 * 7 + 10 + i);
        for (int p = 0; p < 4; ++p) {
            // Colour 6 is binary 0110, so its byte appears in planes 1 and 2 and the other two
            // hold 0.
            uint8_t expect = (i < 4 && (colours[i] >> p) & 1) ? vec_buffer[off] : 0;
            EXPECT_EQ(plane_byte(p, off), expect) << "cell " << i << " plane " << p;
        }
    }
}

TEST_F(Present, PresentAllAfterClearBlanksTheScreen) {
    outportb(0x3C4, 2);
    // With all four planes enabled, one pass of writes fills each of them with the pattern.
    outportb(0x3C5, 0x0F);
    for (uint16_t off = 0; off < VEC_BYTES; ++off) pokeb(0xA000, off, 0xA5);
    vec_clear();
    vec_present_all();
    for (int p = 0; p < 4; ++p)
        for (uint16_t off = 0; off < VEC_BYTES; off += 97) ASSERT_EQ(plane_byte(p, off), 0) << p;
    // Steps of 97 end at 38315, so the last byte needs its own check.
    ASSERT_EQ(plane_byte(3, VEC_BYTES - 1), 0);
    EXPECT_EQ(vec_band.first_col, VEC_BAND_EMPTY);
}

TEST_F(Present, ColourMapFromTheFileOrWhite) {
    char dir[] = "/tmp/kestrion_map_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[1024];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The map is opened by a bare name, so the working directory decides which file is found.
    ASSERT_EQ(chdir(dir), 0);

    // Zeroing first proves that every 15 came from the load. The file's own values stay below 7,
    // so they cannot be taken for the default.
    std::memset(vec_colour_map, 0, VEC_BYTES);
    vec_colour_map_load();  // no file: white everywhere
    for (int i = 0; i < VEC_BYTES; ++i) ASSERT_EQ(vec_colour_map[i], 15) << i;

    struct {
        size_t length;
    } cases[] = {{VEC_BYTES}, {100}};
    for (auto c : cases) {
        std::FILE* f = std::fopen("ksncolor.xxx", "wb");
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < c.length; ++i) std::fputc(int(i % 7), f);
        std::fclose(f);
        std::memset(vec_colour_map, 0, VEC_BYTES);
        vec_colour_map_load();
        for (size_t i = 0; i < VEC_BYTES; ++i)
            ASSERT_EQ(vec_colour_map[i], i < c.length ? i % 7 : 15) << c.length << " byte " << i;
    }
    // rmdir removes only an empty directory, so the file goes first.
    std::remove("ksncolor.xxx");
    ASSERT_EQ(chdir(old), 0);
    rmdir(dir);
}

}  // namespace

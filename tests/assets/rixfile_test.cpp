// The picture reader on small hand-made pictures in both forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/lzss.h"
#include "assets/rixfile.h"
#include "pc/machine.h"

namespace {

// Builds pictures byte by byte in a plain and a line-compressed form, writes them to a temporary
// file and reads them back as blocks, shapes and single pixels. The pixel formula fills the
// pictures and also supplies the expected values, so no reference images are needed. The opened
// picture is state shared by the rixfile_ functions, so rixfile_open comes before any read and
// TearDown closes it.
void put16(std::vector<uint8_t>& f, int v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
}

// The magic and three words take 10 bytes and the palette 768, so picture data starts at byte 778.
// The tests rely on both offsets.
std::vector<uint8_t> header(const char* magic, int w, int h) {
    std::vector<uint8_t> f(magic, magic + 4);
    put16(f, w);
    put16(f, h);
    put16(f, 0);
    for (int i = 0; i < 768; i++) f.push_back(static_cast<uint8_t>(i % 70));  // values above 63 kept
    return f;
}

// The sum wraps at 256: pixel(100, 50) is 1350, stored as 70.
uint8_t pixel(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }

class Rixfile : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        char tmpl[] = "/tmp/rixfileXXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        // mkstemp creates the file and puts its real name in tmpl; only the name is needed, as
        // write() opens the file again.
        close(fd);
        path = tmpl;
    }
    void TearDown() override {
        rixfile_close();
        std::remove(path.c_str());
    }
    void write(const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A compressed picture; line `empty` (if any) gets no bytes.
    void write_compressed(int w, int h, int empty = -1) {
        std::vector<uint8_t> f = header("LCR!", w, h);
        std::vector<std::vector<uint8_t>> lines;
        for (int y = 0; y < h; y++) {
            std::vector<uint8_t> raw;
            for (int x = 0; x < w; x++) raw.push_back(pixel(x, y));
            std::vector<uint8_t> packed(w * 2 + 16);
            uint32_t n = lzss_encode_mem(raw.data(), w, packed.data(), static_cast<uint32_t>(packed.size()), nullptr);
            packed.resize(y == empty ? 0 : n);
            lines.push_back(packed);
        }
        // The table holds h + 1 absolute offsets of four bytes, low byte first, and the extra one
        // marks the end of the last line. For 40 by 8 it takes 36 bytes, so the first line starts
        // at 778 + 36 = 814.
        uint32_t at = static_cast<uint32_t>(f.size() + 4 * (h + 1));
        for (int y = 0; y <= h; y++) {
            for (int k = 0; k < 4; k++) f.push_back(static_cast<uint8_t>(at >> (8 * k)));
            // The final pass writes the end offset and has no line to add.
            if (y < h) at += static_cast<uint32_t>(lines[y].size());
        }
        for (auto& l : lines) f.insert(f.end(), l.begin(), l.end());
        write(f);
    }
};

TEST_F(Rixfile, PlainPictureBlockIsTheFileBytes) {
    std::vector<uint8_t> f = header("PIC ", 320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) f.push_back(pixel(x, y));
    write(f);
    rixfile_open(path.c_str());
    std::vector<uint8_t> pal(768), block(64000);
    rixfile_palette(pal.data());
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), f.begin() + 10));
    rixfile_getblock(0, 0, 320, 200, block.data());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), f.begin() + 778));
    uint8_t sub[6];
    rixfile_getblock(10, 5, 3, 2, sub);
    EXPECT_EQ(sub[0], pixel(10, 5));
    // Rows are packed without padding, so index 5 in a block 3 wide is row 1, column 2, which is
    // picture position (12, 6).
    EXPECT_EQ(sub[5], pixel(12, 6));
    EXPECT_EQ(rixfile_getpixel(100, 50), pixel(100, 50));
}

TEST_F(Rixfile, CompressedBlockAndRowsPastTheHeight) {
    write_compressed(40, 8);
    rixfile_open(path.c_str());
    uint8_t block[4 * 3];
    rixfile_getblock(10, 6, 4, 3, block);  // rows 6, 7 and one past the height
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < 4; i++) EXPECT_EQ(block[r * 4 + i], pixel(10 + i, 6 + r));
    // The block was not initialised, so these zeros must have been written by the reader.
    for (int i = 8; i < 12; i++) EXPECT_EQ(block[i], 0);
    EXPECT_EQ(rixfile_getpixel(39, 3), pixel(39, 3));

    std::vector<uint8_t> shape(4 + 4 * 2);
    rixfile_getshape(1, 2, 4, 2, shape.data());
    EXPECT_EQ(shape[0] | (shape[1] << 8), 4);
    EXPECT_EQ(shape[2] | (shape[3] << 8), 2);
    EXPECT_EQ(shape[4], pixel(1, 2));
    // Four size bytes come first, so index 11 is the eighth pixel: column 1 + 3, row 2 + 1.
    EXPECT_EQ(shape[11], pixel(4, 3));
}

TEST_F(Rixfile, EmptyCompressedLineKeepsThePreviousLine) {
    write_compressed(16, 4, /*empty=*/2);
    rixfile_open(path.c_str());
    EXPECT_EQ(rixfile_getpixel(5, 1), pixel(5, 1));
    EXPECT_EQ(rixfile_getpixel(5, 2), pixel(5, 1));  // line 2 decodes nothing
    EXPECT_EQ(rixfile_getpixel(5, 3), pixel(5, 3));
}

TEST_F(Rixfile, NarrowPictureGivesZerosPastItsEdge) {
    write_compressed(8, 2);
    rixfile_open(path.c_str());
    uint8_t row[12];
    // Columns 4 to 7 exist, so four of the twelve bytes are real pixels and eight lie past the
    // edge.
    rixfile_getblock(4, 0, 12, 1, row);
    for (int i = 0; i < 4; i++) EXPECT_EQ(row[i], pixel(4 + i, 0));
    for (int i = 4; i < 12; i++) EXPECT_EQ(row[i], 0);
}

TEST_F(Rixfile, MissingFileAbortsWithCode30) {
    EXPECT_EXIT(rixfile_open("/nonexistent/none.lcr"), ::testing::ExitedWithCode(30), "");
}

}  // namespace

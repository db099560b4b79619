// The screenshot encoder: the PNG framing, the chunks' checksums and the
// pixels, checked by decoding the files with zlib.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/common/png.h"

namespace {

// Encodes generated pictures and takes the resulting bytes apart again with a small chunk reader
// and zlib, so the encoder is not checked against itself. Pictures are built from a function of
// the coordinates, decoded into chunk names, header and inflated rows, and compared pixel by pixel
// with the source. PNG stores its numbers with the high byte first, which is how lengths,
// checksums and dimensions are read here. Further tests bound the size of a plain screen and check
// what happens to incomplete pictures and an unwritable path.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// What decode could read: chunk names in file order, and rows that stay empty if it had to stop
// early.
struct Decoded {
    std::vector<std::string> types;
    std::vector<uint8_t> ihdr;
    std::vector<uint8_t> rows;  // the inflated image data
};

// Walks the chunks (checking each CRC over type and data) and inflates the
// image data with zlib, which also checks the stream's own checksum.
Decoded decode(const std::vector<uint8_t>& png, size_t expected_rows) {
    Decoded d;
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(png.size(), 8u);
    // EXPECT records a failure and carries on, and ASSERT cannot be used in a function that
    // returns a value, so the reads below need this return.
    if (png.size() < 8) return d;
    EXPECT_EQ(std::memcmp(png.data(), sig, 8), 0);
    size_t at = 8;
    std::vector<uint8_t> idat;
    // 12 bytes are the least a chunk takes: length, type and checksum of 4 each, with no data.
    while (at + 12 <= png.size()) {
        const uint32_t len = be32(&png[at]);
        EXPECT_LE(at + 12 + len, png.size());
        if (at + 12 + len > png.size()) return d;
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        EXPECT_EQ(be32(&png[at + 8 + len]), ::crc32(0L, &png[at + 4], 4 + len)) << type;
        d.types.push_back(type);
        if (type == "IHDR") d.ihdr.assign(&png[at + 8], &png[at + 8] + len);
        if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8] + len);
        // The 13-byte IHDR moves at from 8 to 8 + 12 + 13 = 33, the start of the next chunk.
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    d.rows.resize(expected_rows + 1);  // room for one byte too many
    // Goes in as the buffer's capacity and comes out as the number of bytes inflated.
    uLongf size = d.rows.size();
    EXPECT_EQ(::uncompress(d.rows.data(), &size, idat.data(), idat.size()), Z_OK);
    d.rows.resize(size);
    return d;
}

// Stores pixels row by row as 0xRRGGBB, so (x, y) is at y * w + x. The plain function pointer
// accepts lambdas without captures.
pc::Picture picture(int w, int h, uint32_t (*pixel)(int x, int y)) {
    pc::Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pic.rgb.push_back(pixel(x, y));
    return pic;
}

TEST(Png, FramingAndPixels) {
    // In the 5 x 3 picture, pixel (2, 1) has index 7: 0x070E15 plus 0xF00000 gives 0xF70E15. The
    // three channels differ, so swapped colours or rows would show.
    struct Case {
        const char* what;
        pc::Picture pic;
    } cases[] = {
        {"5 x 3, every pixel different",
         picture(5, 3, [](int x, int y) { return 0x010203u * uint32_t(y * 5 + x) + (x == 2 && y == 1 ? 0xF00000u : 0); })},
        {"1 x 1", picture(1, 1, [](int, int) { return 0xFFFFFFu; })},
        // A game screen's size: long runs, repeats far apart and a few
        // noisy cells.
        {"640 x 480 screen", picture(640, 480, [](int x, int y) {
             if ((x / 8 + y / 8) % 13 == 0) return uint32_t((x * 2654435761u + y * 40503u) >> 8) & 0xFFFFFFu;
             return (y / 16) % 2 ? 0x00AA00u : 0x000000u;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = c.pic.width, h = c.pic.height;
        // One filter byte, then three bytes a pixel: 16 for a width of 5, so three rows inflate to
        // 48.
        const size_t stride = 1 + 3 * size_t(w);
        const std::vector<uint8_t> png = host::png_encode(c.pic);
        const Decoded d = decode(png, stride * size_t(h));
        EXPECT_EQ(d.types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        ASSERT_EQ(d.ihdr.size(), 13u);
        EXPECT_EQ(be32(&d.ihdr[0]), uint32_t(w));
        EXPECT_EQ(be32(&d.ihdr[4]), uint32_t(h));
        EXPECT_EQ(d.ihdr[8], 8);   // bit depth
        EXPECT_EQ(d.ihdr[9], 2);   // RGB
        EXPECT_EQ(d.ihdr[12], 0);  // not interlaced
        ASSERT_EQ(d.rows.size(), stride * size_t(h));
        // Counting gives one failure for a bad picture instead of up to 307200.
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            // Filter 0 leaves the bytes as they are; with another filter the comparison below
            // would have to undo it first.
            EXPECT_EQ(d.rows[size_t(y) * stride], 0) << "filter of row " << y;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &d.rows[size_t(y) * stride + 1 + size_t(x) * 3];
                if (((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) != c.pic.rgb[size_t(y * w + x)]) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        // The same picture, the same bytes.
        EXPECT_EQ(host::png_encode(c.pic), png);
    }
}

TEST(Png, AScreenOfOneColourIsSmall) {
    const std::vector<uint8_t> png = host::png_encode(picture(640, 480, [](int, int) { return 0x102030u; }));
    // The unpacked rows take 480 * 1921 = 922080 bytes, so this asks for better than 230 to 1.
    EXPECT_LT(png.size(), 4000u);
}

TEST(Png, RejectsPicturesWithoutPixels) {
    pc::Picture none;
    EXPECT_TRUE(host::png_encode(none).empty());
    pc::Picture short_rgb;
    short_rgb.width = 4;
    short_rgb.height = 4;
    // 4 x 4 needs 16 pixels; this is one short.
    short_rgb.rgb.assign(15, 0);
    EXPECT_TRUE(host::png_encode(short_rgb).empty());
    std::string error;
    EXPECT_FALSE(host::png_write("/nonexistent-dir/x.png", short_rgb, error));
    // The picture is now complete, which leaves the missing directory as the reason to fail.
    short_rgb.rgb.assign(16, 0);
    EXPECT_FALSE(host::png_write("/nonexistent-dir/x.png", short_rgb, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

// The screenshot encoder: checksums, the zlib stream and the PNG framing,
// checked by decoding our own output.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/png.h"

namespace {

// A small inflater for what the encoder may produce: stored and fixed-code
// blocks (a dynamic-code block fails the test).
class Inflater {
public:
    Inflater(const uint8_t* data, size_t len) : data_(data), len_(len) {}

    std::vector<uint8_t> run() {
        std::vector<uint8_t> out;
        bool last = false;
        while (!last) {
            last = bits(1);
            const uint32_t type = bits(2);
            if (type == 0) {
                bitpos_ = (bitpos_ + 7) & ~size_t(7);
                const uint32_t n = bits(16), nn = bits(16);
                if ((n ^ 0xFFFF) != nn) throw std::runtime_error("stored length check");
                for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(bits(8)));
            } else if (type == 1) {
                fixed_block(out);
            } else {
                throw std::runtime_error("unexpected block type");
            }
        }
        consumed_ = (bitpos_ + 7) / 8;
        return out;
    }
    size_t consumed() const { return consumed_; }

private:
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bitpos_ / 8 >= len_) throw std::runtime_error("ran past the end");
            v |= static_cast<uint32_t>((data_[bitpos_ / 8] >> (bitpos_ % 8)) & 1) << i;
            ++bitpos_;
        }
        return v;
    }
    uint32_t code_bits(int n) {  // Huffman codes come most significant bit first
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bits(1);
        return v;
    }
    unsigned literal_length() {
        uint32_t c = code_bits(7);
        if (c <= 23) return 256 + c;
        c = (c << 1) | bits(1);
        if (c >= 0x30 && c <= 0xBF) return c - 0x30;
        if (c >= 0xC0 && c <= 0xC7) return 280 + (c - 0xC0);
        c = (c << 1) | bits(1);
        return 144 + (c - 0x190);
    }
    void fixed_block(std::vector<uint8_t>& out) {
        static const uint16_t lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const uint16_t dbase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                           33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const uint8_t dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const unsigned sym = literal_length();
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
                continue;
            }
            if (sym == 256) return;
            if (sym > 285) throw std::runtime_error("bad length symbol");
            const unsigned li = sym - 257;
            const unsigned length = lbase[li] + bits(lextra[li]);
            const unsigned di = code_bits(5);
            if (di > 29) throw std::runtime_error("bad distance symbol");
            const unsigned dist = dbase[di] + bits(dextra[di]);
            if (dist > out.size()) throw std::runtime_error("distance before the start");
            for (unsigned k = 0; k < length; ++k) out.push_back(out[out.size() - dist]);
        }
    }

    const uint8_t* data_;
    size_t len_;
    size_t bitpos_ = 0;
    size_t consumed_ = 0;
};

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::vector<uint8_t> unzlib(const std::vector<uint8_t>& z) {
    EXPECT_GE(z.size(), 6u);
    EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
    EXPECT_EQ(((z[0] << 8) | z[1]) % 31, 0) << "header check";
    EXPECT_EQ(z[1] & 0x20, 0) << "no preset dictionary";
    Inflater inf(z.data() + 2, z.size() - 6);
    std::vector<uint8_t> out = inf.run();
    EXPECT_EQ(be32(z.data() + z.size() - 4), host::adler32(out.data(), out.size()));
    return out;
}

TEST(Checksums, KnownValues) {
    const char* nine = "123456789";
    EXPECT_EQ(host::crc32(reinterpret_cast<const uint8_t*>(nine), 9), 0xCBF43926u);
    const char* wiki = "Wikipedia";
    EXPECT_EQ(host::adler32(reinterpret_cast<const uint8_t*>(wiki), 9), 0x11E60398u);
    EXPECT_EQ(host::crc32(nullptr, 0), 0u);
    EXPECT_EQ(host::adler32(nullptr, 0), 1u);
    // Running checksums continue where they stopped.
    const uint8_t* n = reinterpret_cast<const uint8_t*>(nine);
    EXPECT_EQ(host::crc32(n + 4, 5, host::crc32(n, 4)), 0xCBF43926u);
    // Adler sums over more than 5552 bytes of FFh need the reduction.
    std::vector<uint8_t> big(100000, 0xFF);
    uint32_t a = 1, b = 0;
    for (uint8_t v : big) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(host::adler32(big.data(), big.size()), (b << 16) | a);
}

TEST(Zlib, RoundTrips) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", {0x42}});
    cases.push_back({"all bytes", {}});
    for (int i = 0; i < 256; ++i) cases.back().data.push_back(static_cast<uint8_t>(i));
    cases.push_back({"long run", std::vector<uint8_t>(100000, 7)});
    std::vector<uint8_t> mixed;
    uint32_t r = 12345;
    for (int i = 0; i < 200000; ++i) {
        r = r * 1103515245u + 12345u;
        // Runs, repeats at long distances and noise, as a screen has.
        mixed.push_back(i % 3000 < 1500 ? static_cast<uint8_t>((i / 7) % 5) : static_cast<uint8_t>(r >> 24));
    }
    cases.push_back({"mixed", mixed});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> z = host::zlib_compress(c.data.data(), c.data.size());
        EXPECT_EQ(unzlib(z), c.data);
    }
    // A flat run compresses to almost nothing.
    EXPECT_LT(host::zlib_compress(cases[3].data.data(), cases[3].data.size()).size(), 1000u);
}

TEST(Png, FramingAndPixels) {
    pc::Picture pic;
    pic.width = 5;
    pic.height = 3;
    for (int i = 0; i < 15; ++i) pic.rgb.push_back(0x010203u * static_cast<uint32_t>(i) + (i == 7 ? 0xF00000u : 0));
    const std::vector<uint8_t> png = host::png_encode(pic);
    ASSERT_GT(png.size(), 8u);
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_EQ(std::memcmp(png.data(), sig, 8), 0);

    // Walk the chunks: each CRC covers type and data.
    size_t at = 8;
    std::vector<std::string> types;
    std::vector<uint8_t> idat, ihdr;
    while (at + 12 <= png.size()) {
        const uint32_t len = be32(&png[at]);
        ASSERT_LE(at + 12 + len, png.size());
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        EXPECT_EQ(be32(&png[at + 8 + len]), host::crc32(&png[at + 4], 4 + len)) << type;
        types.push_back(type);
        if (type == "IHDR") ihdr.assign(&png[at + 8], &png[at + 8] + len);
        if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8] + len);
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(be32(&ihdr[0]), 5u);
    EXPECT_EQ(be32(&ihdr[4]), 3u);
    EXPECT_EQ(ihdr[8], 8);   // bit depth
    EXPECT_EQ(ihdr[9], 2);   // RGB
    EXPECT_EQ(ihdr[12], 0);  // not interlaced

    const std::vector<uint8_t> raw = unzlib(idat);
    ASSERT_EQ(raw.size(), 3u * (1 + 5 * 3));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(raw[y * 16], 0) << "filter of row " << y;
        for (int x = 0; x < 5; ++x) {
            const uint32_t px = pic.rgb[y * 5 + x];
            const uint8_t* p = &raw[y * 16 + 1 + x * 3];
            EXPECT_EQ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], px) << x << "," << y;
        }
    }
    // The same picture, the same bytes.
    EXPECT_EQ(host::png_encode(pic), png);
}

TEST(Png, RejectsPicturesWithoutPixels) {
    pc::Picture none;
    EXPECT_TRUE(host::png_encode(none).empty());
    pc::Picture short_rgb;
    short_rgb.width = 4;
    short_rgb.height = 4;
    short_rgb.rgb.assign(15, 0);
    EXPECT_TRUE(host::png_encode(short_rgb).empty());
    std::string error;
    EXPECT_FALSE(host::png_write("/nonexistent-dir/x.png", short_rgb, error));
    short_rgb.rgb.assign(16, 0);
    EXPECT_FALSE(host::png_write("/nonexistent-dir/x.png", short_rgb, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

// The line coder: known streams, the capacity rule and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "assets/lzss.h"
#include "pc/machine.h"

namespace {

class Lzss : public ::testing::Test {
protected:
    void SetUp() override { pc::start(pc::Config{}, nullptr); }

    static std::string decode(const std::vector<uint8_t>& in, uint32_t cap = 4096) {
        std::vector<uint8_t> out(cap);
        uint32_t n = lzss_decode_mem(in.data(), static_cast<uint32_t>(in.size()), out.data(), cap, nullptr);
        return std::string(out.begin(), out.begin() + std::min(n, cap));
    }
};

TEST_F(Lzss, DecodesKnownStreams) {
    struct Case {
        std::vector<uint8_t> in;
        std::string out;
    } cases[] = {
        {{0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"},
        // A literal at 4078, then a copy from 4078 that reads what it writes.
        {{0x01, 'A', 0xEE, 0xF0}, "AAAA"},
        // A copy from the pre-filled spaces before anything was written.
        {{0x00, 0x00, 0x0F}, std::string(18, ' ')},
        {{}, ""},
        // A stream that ends after a flag byte, or inside a pair.
        {{0xFF}, ""},
        {{0x03, 'X', 'Y', 0x00}, "XY"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out);
}

TEST_F(Lzss, MemorySinkKeepsCapacityAndCountsAll) {
    // Twelve bytes: 8 literals, then a pair copying 4 of them.
    std::vector<uint8_t> in = {0xFF, '0', '1', '2', '3', '4', '5', '6', '7', 0x00, 0xEE, 0xF1};
    std::vector<uint8_t> out(16, 0xAA);
    uint32_t count = 0;
    uint32_t n = lzss_decode_mem(in.data(), static_cast<uint32_t>(in.size()), out.data(), 10, &count);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 10), "0123456701");
    EXPECT_EQ(out[10], 0xAA);  // nothing stored past the capacity
}

TEST_F(Lzss, EncodeDecodeRoundTrip) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'a'},
        std::vector<uint8_t>(5000, 'z'),
    };
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 20000; i++) mixed.push_back(static_cast<uint8_t>((i % 97 < 50) ? rng() % 4 : rng()));
    inputs.push_back(mixed);
    for (const auto& in : inputs) {
        std::vector<uint8_t> packed(in.size() * 9 / 8 + 16);
        uint32_t np = lzss_encode_mem(in.data(), static_cast<uint32_t>(in.size()), packed.data(),
                                      static_cast<uint32_t>(packed.size()), nullptr);
        ASSERT_LE(np, packed.size());
        std::vector<uint8_t> back(in.size() + 1);
        uint32_t nb = lzss_decode_mem(packed.data(), np, back.data(), static_cast<uint32_t>(back.size()), nullptr);
        ASSERT_EQ(nb, in.size());
        EXPECT_TRUE(std::equal(in.begin(), in.end(), back.begin()));
    }
    // Runs compress: 5000 equal bytes take far fewer than 5000.
    std::vector<uint8_t> packed(6000);
    EXPECT_LT(lzss_encode_mem(inputs[2].data(), 5000, packed.data(), 6000, nullptr), 700u);
}

}  // namespace

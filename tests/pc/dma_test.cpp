// The DMA controller: programming through its ports and transfers out of a
// declared buffer.
#include <cstring>

#include "sound_fixture.h"
#include "pc/dma.h"

namespace pc_test {
namespace {

using Dma = Machine;

// Programs a channel the way a driver does: mask, clear the flip-flop, mode,
// address low/high, page, count low/high, unmask.
void program(int ch, uint32_t physical, uint16_t count_minus_one, uint8_t mode) {
    static const uint8_t page_port[4] = {0x87, 0x83, 0x81, 0x82};
    outportb(0x0A, uint8_t(4 + ch));
    outportb(0x0C, 0);
    outportb(0x0B, uint8_t(mode + ch));
    outportb(uint16_t(2 * ch), uint8_t(physical));
    outportb(uint16_t(2 * ch), uint8_t(physical >> 8));
    outportb(page_port[ch], uint8_t(physical >> 16));
    outportb(uint16_t(2 * ch + 1), uint8_t(count_minus_one));
    outportb(uint16_t(2 * ch + 1), uint8_t(count_minus_one >> 8));
    outportb(0x0A, uint8_t(ch));
}

TEST_F(Dma, RegistersTakeWhatTheDriverWrites) {
    for (int ch = 0; ch < 4; ++ch) {
        program(ch, 0x12345u + ch, uint16_t(0x3FF - ch), 0x58);
        const pc::DmaChannel c = pc::dma_channel(ch);
        EXPECT_EQ(c.base_address, 0x2345 + ch) << ch;
        EXPECT_EQ(c.address, 0x2345 + ch) << ch;
        EXPECT_EQ(c.page, 0x01) << ch;
        EXPECT_EQ(c.base_count, 0x3FF - ch) << ch;
        EXPECT_EQ(c.mode, 0x58 + ch) << ch;
        EXPECT_FALSE(c.masked) << ch;
    }
    // Reads go through the same flip-flop: low byte, then high byte.
    outportb(0x0C, 0);
    EXPECT_EQ(inportb(0x02), 0x46);
    EXPECT_EQ(inportb(0x02), 0x23);
    EXPECT_EQ(inportb(0x03), 0xFE);
    EXPECT_EQ(inportb(0x03), 0x03);
    // The mask register as a whole, and master clear masking everything.
    outportb(0x0F, 0x05);
    EXPECT_TRUE(pc::dma_channel(0).masked);
    EXPECT_FALSE(pc::dma_channel(1).masked);
    EXPECT_TRUE(pc::dma_channel(2).masked);
    outportb(0x0D, 0);
    for (int ch = 0; ch < 4; ++ch) EXPECT_TRUE(pc::dma_channel(ch).masked) << ch;
    outportb(0x0E, 0);
    for (int ch = 0; ch < 4; ++ch) EXPECT_FALSE(pc::dma_channel(ch).masked) << ch;
}

TEST_F(Dma, DeclaredBuffersGetStablePhysicalAddresses) {
    alignas(16) static uint8_t block[64];
    const uint32_t a = dma_buffer(block + 3, 40);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a & 15, 3u);  // low bits follow the host pointer
    EXPECT_EQ(dma_buffer(block + 3, 40), a);
    static uint8_t other[32];
    const uint32_t b = dma_buffer(other, 32);
    EXPECT_TRUE(b >= a + 40 || b + 32 <= a);  // no overlap
    EXPECT_EQ(dma_buffer(nullptr, 10), 0u);
    EXPECT_EQ(dma_buffer(other, 0), 0u);
    EXPECT_LT(a + 40, 0xA0000u);  // in conventional memory
}

TEST_F(Dma, AutoInitialiseTransferWrapsToItsStart) {
    uint8_t buf[8];
    for (int i = 0; i < 8; ++i) buf[i] = uint8_t(0x40 + i);
    const uint32_t phys = dma_buffer(buf, sizeof buf);
    program(1, phys, 3, 0x58);  // four bytes, auto-initialise, read
    uint8_t got[10];
    for (uint8_t& g : got) ASSERT_TRUE(pc::dma_read_byte(1, g));
    const uint8_t want[10] = {0x40, 0x41, 0x42, 0x43, 0x40, 0x41, 0x42, 0x43, 0x40, 0x41};
    EXPECT_EQ(std::memcmp(got, want, 10), 0);
    EXPECT_EQ(inportb(0x08) & 0x02, 0x02);  // terminal count of channel 1 ...
    EXPECT_EQ(inportb(0x08) & 0x02, 0x00);  // ... cleared by the read
    dma_buffer_release(buf);
}

TEST_F(Dma, SingleCycleMasksItselfAtTheEnd) {
    uint8_t buf[4] = {1, 2, 3, 4};
    program(3, dma_buffer(buf, 4), 1, 0x48);  // two bytes, single cycle
    uint8_t v = 0;
    EXPECT_TRUE(pc::dma_read_byte(3, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(pc::dma_read_byte(3, v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(pc::dma_channel(3).masked);
    EXPECT_FALSE(pc::dma_read_byte(3, v));
    dma_buffer_release(buf);
}

TEST_F(Dma, TransfersThatCannotBeServed) {
    uint8_t buf[4] = {9, 9, 9, 9};
    const uint32_t phys = dma_buffer(buf, 4);
    uint8_t v = 0;
    struct Case {
        const char* what;
        int channel;
        uint8_t mode;
        bool unmask;
    };
    const Case cases[] = {
        {"masked", 1, 0x58, false},
        {"device to memory", 1, 0x54, true},
        {"verify", 1, 0x50, true},
        {"16-bit channel", 5, 0x58, true},
    };
    for (const Case& c : cases) {
        if (c.channel < 4) {
            program(c.channel, phys, 3, c.mode);
            if (!c.unmask) outportb(0x0A, uint8_t(4 + c.channel));
        }
        EXPECT_FALSE(pc::dma_read_byte(c.channel, v)) << c.what;
    }
    // An address outside every declared block reads an empty bus, and the
    // address counts within its 64 KB page.
    program(2, 0x5FFFF, 1, 0x58);
    ASSERT_TRUE(pc::dma_read_byte(2, v));
    EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(pc::dma_channel(2).address, 0x0000);
    EXPECT_EQ(pc::dma_channel(2).page, 0x05);
    dma_buffer_release(buf);
}

}  // namespace
}  // namespace pc_test

// The driver: BLASTER, the start sequence on the machine's card and DMA
// controller, the handler's block conversion, the background table and the
// watchdog.
#include "pc/dma.h"
#include "pc/dsp.h"
#include "sound_fixture.h"
#include "pc/testing.h"

using DriverTest = SoundTest;

// The first row of numbers is read from the text, and the other two are derived from it by
// pbdig_derive_ports().
struct BlasterCase {
    const char* text;
    uint32_t base, irq, dma, type;
    uint32_t vector, pic_cmd, pic_mask, irq_bit;
    uint32_t addr_port, count_port, page_port, mode;
};

TEST_F(DriverTest, BlasterSettingsAndDerivedPorts) {
    boot();
    const BlasterCase cases[] = {
        {"A220 I5 D1 T4", 0x220, 5, 1, 4, 0x0D, 0x20, 0x21, 0x20, 0x02, 0x03, 0x83, 0x59},
        {"A240 I10 D3", 0x240, 10, 3, 0, 0x72, 0xA0, 0xA1, 0x04, 0x06, 0x07, 0x82, 0x5B},
        {"A220 D1", 0x220, 2, 1, 0, 0x0A, 0x20, 0x21, 0x04, 0x02, 0x03, 0x83, 0x59},
        {"a220 i7 d0", 0x220, 7, 0, 0, 0x0F, 0x20, 0x21, 0x80, 0x00, 0x01, 0x87, 0x58},
        // The A inside the value starts the field again: the base is read
        // from the "0" after it.
        {"A2A0 I5 D2 H5 P330", 0x0, 5, 2, 0, 0x0D, 0x20, 0x21, 0x20, 0x04, 0x05, 0x81, 0x5A},
    };
    for (const BlasterCase& c : cases) {
        pc::dos_setenv("BLASTER", c.text);
        blaster_parse();
        pbdig_derive_ports();
        EXPECT_EQ(pbdig.present, 1) << c.text;
        EXPECT_EQ(pbdig.enabled, 1) << c.text;
        EXPECT_EQ(pbdig.base_port, c.base) << c.text;
        EXPECT_EQ(pbdig.irq, c.irq) << c.text;
        EXPECT_EQ(pbdig.dma_channel, c.dma) << c.text;
        EXPECT_EQ(pbdig.card_type, c.type) << c.text;
        EXPECT_EQ(pbdig.vector, c.vector) << c.text;
        EXPECT_EQ(pbdig.pic_cmd_port, c.pic_cmd) << c.text;
        EXPECT_EQ(pbdig.pic_mask_port, c.pic_mask) << c.text;
        EXPECT_EQ(pbdig.irq_bit, c.irq_bit) << c.text;
        EXPECT_EQ(pbdig.dma_addr_port, c.addr_port) << c.text;
        EXPECT_EQ(pbdig.dma_count_port, c.count_port) << c.text;
        EXPECT_EQ(pbdig.dma_page_port, c.page_port) << c.text;
        EXPECT_EQ(pbdig.dma_mode, c.mode) << c.text;
        // Bit 2 of the DMA mask value closes the channel named in the low two bits, so channel 1
        // is closed by 5.
        EXPECT_EQ(pbdig.dma_mask_on, c.dma + 4) << c.text;
        // Cleared by hand so that a case without a T field shows 0 and not the 4 of an earlier
        // case.
        pbdig.card_type = 0;
    }
    // The cases above left both flags at 1, so this shows that parsing without the variable turns
    // them off again.
    pc::dos_setenv("BLASTER", nullptr);
    blaster_parse();
    EXPECT_EQ(pbdig.present, 0);
    EXPECT_EQ(pbdig.enabled, 0);
}

TEST_F(DriverTest, StartProgramsTheCardAndInterruptsArrive) {
    start_sound();
    EXPECT_STREQ(dos_getenv("BLASTER"), "A220 I5 D1 T4");
    EXPECT_EQ(pbdig.running, 1);
    // The card takes 256 - 1000000 / rate: 1000000 / 22050 is 45 in whole numbers, giving 211. The
    // driver still reports the rate that was asked for.
    EXPECT_EQ(pbdig.time_constant, 211);
    EXPECT_EQ(pbdig.rate, 22050u);
    pc::DspStatus st = pc::dsp_status();
    EXPECT_TRUE(st.playing);
    EXPECT_TRUE(st.auto_init);
    EXPECT_TRUE(st.speaker);
    EXPECT_EQ(st.block_bytes, 512u);
    pc::DmaChannel ch = pc::dma_channel(1);
    // The controller counts one less than the transfer, so 1023 stands for 1024 bytes, two blocks
    // of 512.
    EXPECT_EQ(ch.base_count, 1023);
    EXPECT_EQ(ch.mode, 0x59);
    EXPECT_FALSE(ch.masked);
    // The buffer is paragraph-aligned and does not cross 64 KB.
    const uint32_t phys = (uint32_t(ch.page) << 16) | ch.base_address;
    EXPECT_EQ(phys & 15, 0u);
    // The controller's 16-bit address does not carry into the page, so a buffer across a 64 KB
    // border would wrap to the start of its page.
    EXPECT_LE((phys & 0xFFFF) + 1024, 0x10000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pbdig_ring_contents()) & 15, 0u);
    EXPECT_EQ(getvect(0x0D), pbdig_isr);
    // A clear bit in the mask register lets the line through.
    EXPECT_EQ(inportb(0x21) & 0x20, 0);

    // About a quarter of a second: every interrupt converts one block.
    tick_wait(5);
    // About 43 blocks play in a second, so five timer ticks give nearly 12. The bound of 9 leaves
    // room for a first tick that is already partly over.
    EXPECT_GE(pbdig.irq_count, 9u);
    EXPECT_EQ(pbdig_play_position(), (pbdig.irq_count * 512) % 16384);
    EXPECT_EQ(pc::sound_underruns(), 0u);
    EXPECT_GT(captured().size(), 5000u);
}

TEST_F(DriverTest, CardPlaysOnEveryInterruptLine) {
    // IRQ 2 arrives on the slave's line 9 and reaches vector 0Ah through the
    // BIOS, as on a PC; IRQ 10 is on the slave itself.
    const struct {
        const char* blaster;
        int vector;
    } cases[] = {{"A220 I5 D1 T4", 0x0D}, {"A220 I2 D1 T4", 0x0A}, {"A240 I10 D3 T4", 0x72}};
    for (const auto& c : cases) {
        config.blaster = c.blaster;
        boot();
        sound_startup(22050);
        ASSERT_TRUE(pbdig.present) << c.blaster;
        EXPECT_EQ(getvect(c.vector), pbdig_isr) << c.blaster;
        tick_wait(5);
        EXPECT_GE(pbdig.irq_count, 9u) << c.blaster;
        EXPECT_EQ(pc::sound_underruns(), 0u) << c.blaster;
        // Drops what the driver holds for this card before the next round boots a machine with
        // other settings.
        pbdig_reset_state();
    }
}

TEST_F(DriverTest, ChannelOutsideTheFirstControllerLeavesTheCardAbsent) {
    config.blaster = "A220 I5 T4";  // no D: channel 7
    boot();
    // Taken after boot and before the driver starts, so that a difference later could come only
    // from sound_startup().
    pc::DmaChannel before[4];
    for (int c = 0; c < 4; ++c) before[c] = pc::dma_channel(c);
    sound_startup(22050);
    EXPECT_EQ(pbdig.present, 0);
    for (int c = 0; c < 4; ++c) {
        pc::DmaChannel now = pc::dma_channel(c);
        EXPECT_EQ(now.base_address, before[c].base_address);
        EXPECT_EQ(now.base_count, before[c].base_count);
        EXPECT_EQ(now.mode, before[c].mode);
        EXPECT_EQ(now.masked, before[c].masked);
    }
    sfx_play(60);  // nothing to do, nothing breaks
}

struct ConvertCase {
    int16_t accumulator;
    uint8_t output;
};

// A sum is clamped to -128..127 and then moved up by 128: 5 gives 133, or 0x85, while 128 is cut
// to 127 and gives 0xFF.
TEST_F(DriverTest, BlockConversionClampsAndClears) {
    start_sound();
    freeze();
    const ConvertCase cases[] = {{300, 0xFF}, {-300, 0x00}, {0, 0x80}, {127, 0xFF},
                                 {-128, 0x00}, {128, 0xFF}, {-129, 0x00}, {5, 0x85}};
    // Played up to the last block: after it the position wraps to 0.
    uint8_t out[512];
    // The ring has 16384 / 512 = 32 blocks and the loop converts 31, which leaves the position at
    // 31 * 512 = 15872.
    for (uint32_t b = 0; b + 1 < PBDIG_RING / PBDIG_BLOCK; ++b) pbdig_convert_block(out);
    const uint32_t last = pbdig_play_position();
    ASSERT_EQ(last, 16384u - 512);
    for (size_t i = 0; i < std::size(cases); ++i) pbdig_ring_add_sample(last + i, cases[i].accumulator);
    pbdig_ring_add_sample(0, 77);  // the next block is not touched
    pbdig_convert_block(out);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i], cases[i].output) << cases[i].accumulator;
    EXPECT_EQ(out[511], 0x80);
    // A converted block must be zeroed, because mixing adds to what is there and the old sums
    // would sound again on the next lap.
    for (uint32_t i = 16384 - 512; i < 16384; ++i) ASSERT_EQ(pbdig_ring_contents()[i], 0);
    EXPECT_EQ(pbdig_ring_contents()[0], 77);
    EXPECT_EQ(pbdig_play_position(), 0u);
}

TEST_F(DriverTest, BackgroundTableStepping) {
    start_sound();
    freeze();
    static int8_t table[1024];
    // Neighbouring entries differ, even where 99 is followed by 0, and none is clamped. A change
    // in the output therefore marks a step to the next table byte.
    for (int i = 0; i < 1024; ++i) table[i] = static_cast<int8_t>(i % 100);
    uint8_t out[512];

    // The step counts in 64ths of a table byte per sample, so 64 takes one byte for each sample.
    pbdig_set_background(table, 1024, 64);
    pbdig_convert_block(out);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out[i], 128 + i % 100) << i;

    // Step 5: each table byte lasts 12 or 13 samples.
    pbdig_background_off();
    // At 5/64 a byte lasts 64 / 5 = 12.8 samples, and a block of 512 covers 40 bytes, well above
    // the 30 runs asked for below.
    pbdig_set_background(table, 1024, 5);
    pbdig_convert_block(out);
    std::vector<int> runs;
    int run = 1;
    for (int i = 1; i < 512; ++i) {
        if (out[i] == out[i - 1]) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
        }
    }
    ASSERT_GT(runs.size(), 30u);
    // The first run is left out of the check, and the last, cut off by the end of the block, was
    // never stored.
    for (size_t k = 1; k < runs.size(); ++k) EXPECT_TRUE(runs[k] == 12 || runs[k] == 13) << runs[k];
    // Without effects enabled the table is not installed.
    pbdig_background_off();
    pbdig.enabled = 0;
    pbdig_set_background(table, 1024, 64);
    EXPECT_EQ(pbdig.bg_table, nullptr);
}

// A card that stops interrupting is restarted after four ticks without one.
TEST_F(DriverTest, WatchdogRestartsAStalledCard) {
    start_sound();
    tick_wait(2);
    ASSERT_GT(pbdig.irq_count, 0u);
    outportb(0x21, static_cast<uint8_t>(inportb(0x21) | 0x20));  // line 5 masked
    // Three ticks without an interrupt stay below the limit of four. The four that follow bring
    // the total to seven, past it.
    tick_wait(3);
    EXPECT_EQ(pbdig.restart_count, 0);
    tick_wait(4);
    EXPECT_GE(pbdig.restart_count, 1);
    // Read while the line is still masked, so a higher count later proves that interrupts came
    // back.
    const uint32_t stalled = pbdig.irq_count;
    outportb(0x21, static_cast<uint8_t>(inportb(0x21) & ~0x20));
    tick_wait(3);
    EXPECT_GT(pbdig.irq_count, stalled);
    EXPECT_EQ(pbdig.stall_count, 0);
}

TEST_F(DriverTest, ShutdownStopsTheCardAndPutsTheVectorBack) {
    boot();
    // Read before the driver starts, as sound_startup() puts pbdig_isr in this vector.
    isr before = getvect(0x0D);
    sound_startup(22050);
    // Both low bits are set, for effects and music, so shutdown has to clear more than the effects
    // bit.
    pbdig.enabled = 3;
    pbdig_shutdown();
    EXPECT_EQ(getvect(0x0D), before);
    EXPECT_NE(inportb(0x21) & 0x20, 0);
    EXPECT_FALSE(pc::dsp_status().playing);
    EXPECT_EQ(pbdig.enabled, 0);
}

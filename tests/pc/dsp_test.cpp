// The card: BLASTER, the DSP's reset and commands, block interrupts on the
// machine clock and the bytes that reach the output.
#include <cmath>
#include <cstring>
#include <string>

#include "sound_fixture.h"
#include "pc/dma.h"
#include "pc/dsp.h"
#include "pc/testing.h"

namespace pc_test {
namespace {

// One 512-sample block of the card at time constant 211, in machine clocks.
constexpr double kBlockClocks = 512 * 45 * 1.193182;

// The interrupt handler is a plain function without a context, so what it shares with the tests
// lives in globals. They outlive a test, and Card::SetUp puts them back.
uint16_t g_base = 0x220;
bool g_ack = true;
std::vector<uint64_t> g_irq_times;

// The time is taken first, before any port access can move the clock. Reading base+0Eh
// acknowledges the card; the 20h to port 20h ends the interrupt at the controller. The second is
// sent even when g_ack is false, so only the card's own line stays up.
void isr5() {
    g_irq_times.push_back(pc::clock());
    if (g_ack) inportb(uint16_t(g_base + 0x0E));
    outportb(0x20, 0x20);
}

// Bit 7 of base+0Ch is set while the DSP is busy. The wait is bounded at 1000 polls because a
// missing card reads as FFh and would look busy for ever; the byte is written in either case.
void dsp_write(uint8_t v) {
    for (int i = 0; i < 1000 && (inportb(uint16_t(g_base + 0x0C)) & 0x80); ++i) {
    }
    outportb(uint16_t(g_base + 0x0C), v);
}

// Bit 7 of base+0Eh says that a byte waits at base+0Ah. The same read acknowledges an interrupt,
// as in isr5. A result of 0 can be a data byte or a wait that ran out.
uint8_t dsp_read() {
    for (int i = 0; i < 1000; ++i)
        if (inportb(uint16_t(g_base + 0x0E)) & 0x80) return inportb(uint16_t(g_base + 0x0A));
    return 0;
}

// The reset line is raised, held for 1 ms of machine time and dropped; a card that is there then
// answers AAh.
bool dsp_reset() {
    outportb(uint16_t(g_base + 0x06), 1);
    run_clocks(ms(1));
    outportb(uint16_t(g_base + 0x06), 0);
    return dsp_read() == 0xAA;
}

class Card : public Machine {
protected:
    // The machine has to be started before the buffer is declared to it. The pattern starts at 01h
    // and first reaches the silence value 80h at index 201, so the start of playback can be found
    // in the output.
    void SetUp() override {
        Machine::SetUp();
        g_base = 0x220;
        g_ack = true;
        g_irq_times.clear();
        for (int i = 0; i < 1024; ++i) buffer[i] = uint8_t(i * 7 + 1);
        phys = dma_buffer(buffer, sizeof buffer);
    }
    // The buffer is a member of the test object, so the machine must let go of it before the
    // object is destroyed.
    void TearDown() override {
        dma_buffer_release(buffer);
        Machine::TearDown();
    }
    // The driver's start: DMA channel 1 auto-initialise over 1024 bytes,
    // IRQ 5 unmasked, speaker on, 22050 Hz, 512-byte blocks, 1Ch.
    void start_auto() {
        ASSERT_TRUE(dsp_reset());
        // 5 is the mask bit (4) plus channel 1. The channel stays masked until its address, page
        // and count are complete. The count FFh, 03h is 1023, one less than the 1024 bytes, so the
        // DMA buffer holds two DSP blocks.
        outportb(0x0A, 5);
        outportb(0x0C, 0);
        outportb(0x0B, 0x59);
        outportb(0x02, uint8_t(phys));
        outportb(0x02, uint8_t(phys >> 8));
        outportb(0x83, uint8_t(phys >> 16));
        outportb(0x03, 0xFF);
        outportb(0x03, 0x03);
        outportb(0x0A, 1);
        // IRQ 5 arrives at vector 08h + 5 = 0Dh. The handler is in place before bit 5 of the
        // controller's mask is cleared; the other bits keep their state.
        setvect(0x0D, isr5);
        outportb(0x21, uint8_t(inportb(0x21) & ~0x20));
        dsp_write(0xD1);
        inportb(0x22E);
        dsp_write(0x40);
        // A sample lasts 256 - 211 = 45 microseconds, which makes the true rate 22222 Hz. The
        // block length after 48h is also sent less one: 1FFh for 512 bytes.
        dsp_write(211);
        dsp_write(0x48);
        dsp_write(0xFF);
        dsp_write(0x01);
        // Both marks are taken just before the start command, so that the tests can measure
        // interrupt times and output positions from it.
        started = pc::clock();
        start_sample = pc::sound_samples_out();
        dsp_write(0x1C);
    }
    uint8_t buffer[1024];
    uint32_t phys = 0;
    uint64_t started = 0;
    uint64_t start_sample = 0;
};

TEST_F(Card, MachineAnnouncesItsCardInBlaster) {
    const char* b = dos_getenv("BLASTER");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "A220 I5 D1 T4");
    const pc::CardSettings c = pc::card_settings();
    EXPECT_TRUE(c.present);
    EXPECT_EQ(c.base, 0x220);
    EXPECT_EQ(c.irq, 5);
    EXPECT_EQ(c.dma, 1);
    EXPECT_EQ(c.type, 4);
}

TEST_F(Card, CardSitsWhereItsSettingsSayAndBlasterAnnouncesIt) {
    struct Case {
        const char* blaster;
        bool sound;
        bool present;
        uint16_t base;
        const char* after;  // BLASTER once the machine has started (null: unset)
    };
    const Case cases[] = {
        {"A240 I7 D3 T6", true, true, 0x240, "A240 I7 D3 T6"},
        {"A220 I5 D5 T4", true, false, 0x220, "A220 I5 D5 T4"},  // 16-bit channel
        {"A220 I5", true, false, 0x220, "A220 I5"},              // D missing: channel 7
        {"A220 I5 D1 T4", false, false, 0x220, nullptr},          // --no-sound
    };
    // Each case boots a new machine, and the reset is tried at the base the case expects. In the
    // last case the BLASTER given in the environment must vanish, not merely stay unreplaced.
    for (const Case& c : cases) {
        pc::Config config;
        config.sound_card = c.sound;
        config.blaster = c.blaster;
        // A BLASTER among the variables given is the card's to replace.
        config.environment = {"PATH=/bin", "BLASTER=A300 I9 D0", "ZAM=1"};
        boot(config);
        const char* b = dos_getenv("BLASTER");
        if (c.after) {
            ASSERT_NE(b, nullptr) << c.blaster;
            EXPECT_EQ(std::string(b), c.after);
        } else {
            EXPECT_EQ(b, nullptr);
        }
        EXPECT_STREQ(dos_getenv("PATH"), "/bin");
        EXPECT_STREQ(dos_getenv("ZAM"), "1");
        EXPECT_EQ(pc::card_settings().present, c.present) << c.blaster;
        g_base = c.base;
        EXPECT_EQ(dsp_reset(), c.present) << c.blaster;
        if (!c.present) {
            EXPECT_EQ(inportb(0x22E), 0xFF) << c.blaster;
        }
    }
}

TEST(DosEnvironment, NamesMatchExactlyAndTheHostsOwnIsNeverRead) {
    // Set before the machine starts, so it would be found if the host's variables were copied in
    // or looked up later.
    setenv("KESTRION_HOST_ONLY", "1", 1);
    pc::Config config;
    config.environment = {"ZAM=op", "ZAMSOUND=0", "=odd", "novalue", "EMPTY="};
    pc::start(config, nullptr);
    EXPECT_STREQ(dos_getenv("ZAM"), "op");
    EXPECT_STREQ(dos_getenv("ZAMSOUND"), "0");
    EXPECT_STREQ(dos_getenv("EMPTY"), "");
    EXPECT_EQ(dos_getenv("ZA"), nullptr);
    EXPECT_EQ(dos_getenv("zam"), nullptr);
    EXPECT_EQ(dos_getenv("novalue"), nullptr);
    EXPECT_EQ(dos_getenv(""), nullptr);
    EXPECT_EQ(dos_getenv("KESTRION_HOST_ONLY"), nullptr);
    unsetenv("KESTRION_HOST_ONLY");
}

TEST(Blaster, ParsesLikeTheDriver) {
    struct Case {
        const char* text;
        uint16_t base;
        int irq, dma, type;
        bool present;
    };
    const Case cases[] = {
        {"A220 I5 D1 T4", 0x220, 5, 1, 4, true},
        {"a220 i7 d1", 0x220, 7, 1, 0, true},
        {"A240 I10 D3", 0x240, 10, 3, 0, true},
        {"A220 D1", 0x220, 2, 1, 0, true},
        {"A220 I5 D7", 0x220, 5, 7, 0, false},
        {"", 0x220, 2, 7, 0, false},
    };
    for (const Case& c : cases) {
        const pc::CardSettings s = pc::parse_blaster(c.text);
        EXPECT_EQ(s.base, c.base) << c.text;
        EXPECT_EQ(s.irq, c.irq) << c.text;
        EXPECT_EQ(s.dma, c.dma) << c.text;
        EXPECT_EQ(s.type, c.type) << c.text;
        EXPECT_EQ(s.present, c.present) << c.text;
    }
}

TEST_F(Card, ResetAndQueries) {
    // Before the reset ends there is nothing to read.
    outportb(0x226, 1);
    EXPECT_EQ(inportb(0x22E) & 0x80, 0);
    outportb(0x226, 0);
    EXPECT_EQ(inportb(0x22E) & 0x80, 0x80);
    EXPECT_EQ(inportb(0x22A), 0xAA);
    EXPECT_EQ(inportb(0x22E) & 0x80, 0);
    EXPECT_EQ(inportb(0x22C) & 0x80, 0);  // ready for commands
    dsp_write(0xE1);
    EXPECT_EQ(dsp_read(), 0x03);
    EXPECT_EQ(dsp_read(), 0x02);
    // E0h answers with the next byte inverted: 5Ah comes back as A5h. D8h reports the speaker, off
    // after a reset and FFh once D1h has turned it on.
    dsp_write(0xE0);
    dsp_write(0x5A);
    EXPECT_EQ(dsp_read(), 0xA5);
    dsp_write(0xD8);
    EXPECT_EQ(dsp_read(), 0x00);
    dsp_write(0xD1);
    dsp_write(0xD8);
    EXPECT_EQ(dsp_read(), 0xFF);
}

TEST_F(Card, TimeConstantSetsTheRate) {
    struct Case {
        uint8_t tc;
        uint32_t hz;
    };
    // The rate is 1000000 / (256 - constant), rounded down: 166 gives 1000000 / 90 = 11111, and 0
    // gives 1000000 / 256 = 3906.
    const Case cases[] = {{211, 22222}, {166, 11111}, {131, 8000}, {0, 3906}};
    for (const Case& c : cases) {
        dsp_write(0x40);
        dsp_write(c.tc);
        EXPECT_EQ(pc::dsp_rate(), c.hz) << int(c.tc);
        EXPECT_EQ(pc::dsp_status().time_constant, c.tc);
    }
}

TEST_F(Card, AutoInitialiseInterruptsEvery512Samples) {
    start_auto();
    // A block is about 27491 clocks. Stopping half a block after the tenth one ends keeps the
    // count of ten clear of rounding at the edge.
    run_clocks(uint64_t(kBlockClocks * 10.5));
    ASSERT_EQ(g_irq_times.size(), 10u);
    // The first block ends 512 samples after the start command (which came a
    // few port reads after `started`); the rest follow at exactly that pace,
    // to the clock.
    EXPECT_NEAR(double(g_irq_times[0] - started), kBlockClocks, 4.0);
    // Each time is compared with the first interrupt, not the previous one, so a small error in
    // every block would add up and show.
    for (size_t n = 1; n < g_irq_times.size(); ++n)
        EXPECT_NEAR(double(g_irq_times[n] - g_irq_times[0]), double(n) * kBlockClocks, 1.0) << n;
    EXPECT_EQ(pc::sound_underruns(), 0u);
    EXPECT_TRUE(pc::dsp_status().auto_init);
}

TEST_F(Card, OutputCarriesTheBufferBytesInOrder) {
    start_auto();
    run_clocks(uint64_t(kBlockClocks * 5));
    const std::vector<uint8_t>& out = captured();
    size_t first = start_sample;
    while (first < out.size() && out[first] == 0x80) ++first;
    // The first byte plays within a sample of the start command.
    ASSERT_LE(first, start_sample + 1);
    ASSERT_GE(out.size(), first + 2048);
    // 2048 samples are four blocks, or the buffer played twice, so this also covers the DMA wrap
    // from byte 1023 back to 0.
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(out[first + i], buffer[i % 1024]) << "sample " << i;
    // Everything before the start was silence.
    for (size_t i = 0; i < start_sample; ++i) ASSERT_EQ(out[i], 0x80) << i;
}

TEST_F(Card, SpeakerOffMutesTheCard) {
    start_auto();
    dsp_write(0xD3);
    // Leaves one output block after the command unchecked, as sound made before the speaker went
    // off may still be in it.
    const size_t from = captured().size() + pc::kSoundBlockSamples;
    run_clocks(uint64_t(kBlockClocks * 3));
    ASSERT_GT(captured().size(), from);
    for (size_t i = from; i < captured().size(); ++i) ASSERT_EQ(captured()[i], 0x80) << i;
}

TEST_F(Card, UnacknowledgedInterruptCountsUnderruns) {
    g_ack = false;
    start_auto();
    // Four blocks end in this time. The first raises the line, and the other three find it still
    // up and count as late.
    run_clocks(uint64_t(kBlockClocks * 4.5));
    // The line stays up until acknowledged: one interrupt, then late blocks.
    EXPECT_EQ(g_irq_times.size(), 1u);
    EXPECT_EQ(pc::dsp_status().late, 3u);
    EXPECT_EQ(pc::sound_underruns(), 3u);
}

TEST_F(Card, SingleCycleAndEndingAutoInitialise) {
    struct Case {
        const char* what;
        bool single;
        size_t interrupts;
    };
    for (const Case& c : {Case{"14h of 512 bytes", true, 1}, Case{"1Ch then DAh", false, 1}}) {
        g_irq_times.clear();
        // The DMA channel, vector and IRQ mask set up here also serve the 14h case, whose DSP
        // reset stops the playing and turns the speaker off again.
        start_auto();  // leaves the DSP in auto-initialise
        if (c.single) {
            ASSERT_TRUE(dsp_reset());
            dsp_write(0xD1);
            dsp_write(0x14);
            dsp_write(0xFF);
            dsp_write(0x01);
        } else {
            dsp_write(0xDA);
        }
        run_clocks(uint64_t(kBlockClocks * 4));
        EXPECT_EQ(g_irq_times.size(), c.interrupts) << c.what;
        EXPECT_FALSE(pc::dsp_status().playing) << c.what;
        EXPECT_EQ(pc::sound_underruns(), 0u) << c.what;
    }
}

TEST_F(Card, PauseHoldsTheBlockAndContinueResumesIt) {
    start_auto();
    run_clocks(uint64_t(kBlockClocks / 2));
    dsp_write(0xD0);
    run_clocks(uint64_t(kBlockClocks * 3));
    EXPECT_TRUE(g_irq_times.empty());
    dsp_write(0xD4);
    const uint64_t resumed = pc::clock();
    run_clocks(uint64_t(kBlockClocks));
    ASSERT_EQ(g_irq_times.size(), 1u);
    // Half a block was left at the pause. The margin of 60 clocks is a little over one sample, 45
    // * 1.193182 = 53.7 clocks.
    EXPECT_NEAR(double(g_irq_times[0] - resumed), kBlockClocks / 2, 60.0);
}

TEST_F(Card, MaskedChannelStarvesTheDsp) {
    start_auto();
    outportb(0x0A, 5);  // mask channel 1 while the DSP plays
    run_clocks(uint64_t(kBlockClocks * 2));
    EXPECT_TRUE(g_irq_times.empty());
    EXPECT_GT(pc::dsp_status().starved, 0u);
    EXPECT_EQ(pc::sound_underruns(), 1u);  // one starved block, counted once
}

}  // namespace
}  // namespace pc_test

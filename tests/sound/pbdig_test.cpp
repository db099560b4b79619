// Mixing: sounds added at the mix origin in one go or through voices, the
// repeats, the lead limits, the voice shortage, streams, and stop-all.
#include <cstring>

#include "sound_fixture.h"

class MixTest : public SoundTest {
protected:
    db_record db{};
    void TearDown() override {
        for (uint32_t i = 0; db.entries && i < db.count; ++i) farfree(db.entries[i].data);
        farfree(db.entries);
        SoundTest::TearDown();
    }

    void load(const std::vector<std::pair<int, uint32_t>>& items) {
        start_sound();
        freeze();
        std::string base = database(items, "mix");
        ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM | TOSIGNED), 0);
    }
    // Plays blocks until the ring is quiet and no voice is left; returns the
    // samples of item n heard and the number of blocks that held them.
    uint32_t play_out(int n, int max_blocks = 200) {
        uint32_t heard = 0;
        for (int b = 0; b < max_blocks; ++b) {
            std::vector<uint8_t> out = play_block();
            for (uint8_t s : out) heard += s == item_byte(n);
            if (voices_in_use() == 0 && count_in_ring(item_sample(n)) == 0) break;
        }
        return heard;
    }
};

TEST_F(MixTest, ShortItemGoesInAtOnceWithoutAVoice) {
    load({{1, 1000}, {2, 1536}});
    pbdig_play_item(&db, 1, 0);
    EXPECT_EQ(voices_in_use(), 0);
    const uint32_t origin = pbdig_mix_origin();
    EXPECT_EQ(pbdig_ring_contents()[origin - 1], 0);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(pbdig_ring_contents()[origin + i], item_sample(1)) << i;
    EXPECT_EQ(pbdig_ring_contents()[origin + 1000], 0);
    pbdig_play_item(&db, 2, 0);
    EXPECT_EQ(voices_in_use(), 0);
    EXPECT_EQ(count_in_ring(item_sample(2)), 1536u - 1000u);
}

TEST_F(MixTest, LongItemTakesAVoiceAndIsToppedUp) {
    load({{2, 5000}});
    pbdig_play_item(&db, 2, 0);
    ASSERT_EQ(voices_in_use(), 1);
    EXPECT_EQ(count_in_ring(item_sample(2)), 3072u);
    EXPECT_EQ(pbdig_voice_lead(&pbdig_voices[0]), 3072u);
    // Each pump adds 512 while the voice keeps 2048 or more of lead; the
    // voice is freed by the pump that adds the last sample.
    uint32_t placed = 3072;
    while (voices_in_use() == 1) {
        play_block();
        placed += 512;
        ASSERT_LE(placed, 5000u + 512u);
    }
    EXPECT_EQ(pbdig_voices[0].position, 5000u);
}

TEST_F(MixTest, RepeatTwicePlaysExactlyTwiceWithoutAGap) {
    load({{3, 1000}});
    pbdig_play_item(&db, 3, 2);
    std::vector<uint8_t> heard;
    for (int b = 0; b < 12; ++b) {
        std::vector<uint8_t> out = play_block();
        heard.insert(heard.end(), out.begin(), out.end());
    }
    EXPECT_EQ(voices_in_use(), 0);
    // The first block played is the one before the mix origin: silence.
    auto first = std::find(heard.begin(), heard.end(), item_byte(3));
    ASSERT_NE(first, heard.end());
    EXPECT_EQ(first - heard.begin(), 512);
    auto after = std::find_if(first, heard.end(), [](uint8_t s) { return s != item_byte(3); });
    EXPECT_EQ(after - first, 2000);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), item_byte(3)), 2000);
}

TEST_F(MixTest, RepeatForEverUntilStopAll) {
    load({{4, 700}});
    pbdig_play_item(&db, 4, 1);
    uint32_t heard = 0;
    for (int b = 0; b < 60; ++b)
        for (uint8_t s : play_block()) heard += s == item_byte(4);
    EXPECT_EQ(voices_in_use(), 1);
    EXPECT_GT(heard, 59u * 512 - 2048);
    pbdig_stop_all();
    EXPECT_EQ(voices_in_use(), 0);
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);
    for (uint8_t s : play_block()) ASSERT_EQ(s, 0x80);
}

// A voice never writes more than a bounded lead ahead of the play position,
// however long its sound, so the ring cannot overrun.
TEST_F(MixTest, LeadLimitsHold) {
    load({{5, 60000}});
    pbdig_play_item(&db, 5, 0);
    pbdig_voice& v = pbdig_voices[0];
    for (int pumps = 0; pumps < 40; ++pumps) {
        sound_pump();  // no block played: the lead grows to its limit
        ASSERT_LE(pbdig_voice_lead(&v), 12288u + 8192u);
    }
    const uint32_t lead = pbdig_voice_lead(&v);
    EXPECT_GT(lead, 12288u);
    pbdig_voice_step(&v, 8192);
    EXPECT_EQ(pbdig_voice_lead(&v), lead);
    // Every sample written is still ahead of the block the card plays next.
    EXPECT_EQ(count_in_ring(item_sample(5)), lead);
    EXPECT_EQ(play_out(5, 200), 60000u);
}

TEST_F(MixTest, AllVoicesBusy) {
    load({{6, 30000}, {7, 20000}, {8, 10000}});
    for (int i = 0; i < PBDIG_VOICES; ++i) pbdig_play_item(&db, 6, 1);
    ASSERT_EQ(voices_in_use(), PBDIG_VOICES);
    pbdig_play_item(&db, 7, 0);
    EXPECT_EQ(count_in_ring(static_cast<int16_t>(20 * item_sample(6) + item_sample(7))), 0u);
    for (int k = 0; k < PBDIG_VOICES; ++k) ASSERT_NE(pbdig_voices[k].item, 7);
    // The 10,000-sample one goes in at once instead.
    const uint32_t origin = pbdig_mix_origin();
    const int16_t before = pbdig_ring_contents()[(origin + 9999) % PBDIG_RING];
    pbdig_play_item(&db, 8, 0);
    EXPECT_EQ(pbdig_ring_contents()[(origin + 9999) % PBDIG_RING], before + item_sample(8));
    pbdig_stop_all();
}

TEST_F(MixTest, SumsAreClampedAtOutput) {
    load({{60, 1200}});  // byte 128 + 61: sample 61
    pbdig_play_item(&db, 60, 0);
    pbdig_play_item(&db, 60, 0);
    play_block();
    std::vector<uint8_t> out = play_block();
    EXPECT_EQ(out[0], 128 + 122);  // summed
    pbdig_play_item(&db, 60, 0);
    pbdig_play_item(&db, 60, 0);
    pbdig_play_item(&db, 60, 0);
    play_block();
    EXPECT_EQ(play_block()[0], 0xFF);  // 183 clamps at 127
}

TEST_F(MixTest, MissingOrDisabledPlaysNothing) {
    load({{1, 100}});
    pbdig_play_item(&db, 9, 0);
    pbdig_play_item(&db, 0, 0);
    db_record unloaded{};
    pbdig_play_item(&unloaded, 1, 0);
    pbdig.enabled = 0;
    pbdig_play_item(&db, 1, 0);
    int8_t samples[4] = {1, 2, 3, 4};
    pbdig_mix_once(samples, 4);
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);
    EXPECT_EQ(db.locks, 0);
}

TEST_F(MixTest, TestToneIsFourBeeps) {
    start_sound();
    freeze();
    pbdig_test_tone();
    const uint32_t origin = pbdig_mix_origin();
    // A sawtooth from -32 to 31, gated off at counter 1024.
    EXPECT_EQ(pbdig_ring_contents()[origin], -32);
    EXPECT_EQ(pbdig_ring_contents()[origin + 63], 31);
    EXPECT_EQ(pbdig_ring_contents()[origin + 1024], 0);
    EXPECT_EQ(pbdig_ring_contents()[origin + 2048], -32);
    EXPECT_EQ(pbdig_ring_contents()[(origin + 7349) % PBDIG_RING], (7349 & 0x400) ? 0 : (7349 & 63) - 32);
    EXPECT_EQ(pbdig_ring_contents()[(origin + 7350) % PBDIG_RING], 0);
}

struct StreamCase {
    const char* name;
    bool stereo, wide;
    uint32_t skip, length;
    uint32_t frames;
};

// A raw file streamed through a voice: 40,000 bytes give 40,000 frames of
// 8-bit mono, 10,000 of 16-bit stereo.
TEST_F(MixTest, StreamsPlayEveryFrame) {
    const StreamCase cases[] = {
        {"8-bit mono", false, false, 0, 0, 40000},
        {"16-bit stereo", true, true, 0, 0, 10000},
        {"8-bit stereo, skip and length", true, false, 100, 5000, 5000},
        {"16-bit mono, skip to near the end", false, true, 19990, 0, 10},
    };
    for (const StreamCase& c : cases) {
        start_sound();
        freeze();
        // Every frame's kept byte reads 0x90 (unsigned) or 0x10 (the high
        // byte of a signed 16-bit sample): signed 16 either way.
        std::vector<uint8_t> file(40000);
        for (size_t i = 0; i < file.size(); ++i) file[i] = c.wide ? (i % 2 ? 0x10 : 0x00) : 0x90;
        write("stream.raw", file);
        pbdig_stream_file_as("stream.raw", c.skip, c.length, 0, c.stereo, c.wide);
        ASSERT_EQ(voices_in_use(), 1) << c.name;
        uint32_t heard = 0;
        for (int b = 0; b < 200 && (voices_in_use() > 0 || count_in_ring(16) > 0); ++b)
            for (uint8_t s : play_block()) heard += s == 0x90;
        EXPECT_EQ(heard, c.frames) << c.name;
        EXPECT_EQ(voices_in_use(), 0) << c.name;
    }
    pbdig_stream_file("no-such-file.raw", 0, 0, 0);
    EXPECT_EQ(voices_in_use(), 0);
}

TEST_F(MixTest, PlayFileAddsSignedBytesOnce) {
    start_sound();
    freeze();
    write("once.raw", std::vector<uint8_t>(300, 0xFE));  // -2 signed
    pbdig_play_file("once.raw");
    EXPECT_EQ(count_in_ring(-2), 300u);
    pcm_to_signed(nullptr, 0);
    uint8_t bytes[3] = {0, 128, 255};
    pcm_to_signed(bytes, 3);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 127);
}

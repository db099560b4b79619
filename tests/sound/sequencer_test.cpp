// The sequencer: song time, queued loops and their spans, rendering ahead
// into the ring at 1211 samples a step, levels, pitches, reloop points, the
// database of thumps, and stopping.
#include <algorithm>
#include <cmath>
#include <map>

#include "music_fixture.h"

namespace {

constexpr uint32_t kFirst = PBDIG_BLOCK;  // the mix origin of a ring played from index 0

// The thump files: a ramp and a tick, small enough never to clip when
// struck together at double level.
std::vector<uint8_t> ramp_bytes() {
    std::vector<uint8_t> b(1000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(128 + static_cast<int>(i % 61) - 30);
    return b;
}
std::vector<uint8_t> tick_bytes() {
    std::vector<uint8_t> b(700);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(128 + ((i / 3) % 2 ? 20 : -20));
    return b;
}
std::vector<int8_t> as_signed(const std::vector<uint8_t>& b) {
    std::vector<int8_t> s(b.size());
    for (size_t i = 0; i < b.size(); ++i) s[i] = static_cast<int8_t>(b[i] - 128);
    return s;
}

// The sum the ring should hold: each hit of a thump added from its step on.
struct Expected {
    std::vector<int32_t> sum;
    explicit Expected(size_t n) : sum(n, 0) {}
    void hit(uint32_t at, const std::vector<int8_t>& s, char how) {
        if (how == '*' || how == '<' || how == '>') {
            for (size_t i = 0; i < s.size() && at + i < sum.size(); ++i)
                sum[at + i] += how == '*' ? s[i] : how == '<' ? 2 * s[i] : (s[i] >> 1);
            return;
        }
        const int32_t r = rl_pitch_steps[how - 'a'];
        int32_t f = 0;
        for (size_t j = 0, out = 0; j < s.size(); ++out) {
            const int32_t next = j + 1 < s.size() ? s[j + 1] : 0;
            if (at + out < sum.size()) sum[at + out] += ((128 - f) * s[j] + f * next) >> 8;
            for (f += r; f >= 128 && j < s.size(); f -= 128) ++j;
        }
    }
};

}  // namespace

class SequencerTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        freeze();
        write_thump("ramp.22k", ramp_bytes());
        write_thump("tick.22k", tick_bytes());
    }
    // Starts the song and plays `blocks` blocks: output sample i is ring
    // index i, and song step t begins at kFirst + 1211 t.
    std::vector<uint8_t> play(int blocks) {
        sequencer_play();
        sound_pump();
        std::vector<uint8_t> out;
        for (int b = 0; b < blocks; ++b) {
            std::vector<uint8_t> block = play_block();
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    static uint32_t at_step(uint32_t t) { return kFirst + 1211 * t; }
};

TEST_F(SequencerTest, TimeRunsOverAnEmptyTable) {
    sequencer_play();
    sound_pump();
    // Steps are rendered while their place lies at most 8192 past the origin.
    EXPECT_EQ(rl_sequencer.now, 7);
    for (int b = 0; b < 40; ++b) {
        for (uint8_t s : play_block()) ASSERT_EQ(s, 0x80);
        const uint32_t ahead = (static_cast<uint32_t>(rl_sequencer.next_position) - pbdig_mix_origin()) % PBDIG_RING;
        ASSERT_GT(ahead, 8192u);
        ASSERT_LE(ahead, 8192u + 1211u);
        ASSERT_EQ(static_cast<uint32_t>(rl_sequencer.next_position), at_step(rl_sequencer.now) % PBDIG_RING);
    }
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);
}

TEST_F(SequencerTest, LoopsAreQueuedEndToEnd) {
    compile("=K=ramp\n__" + std::string(64, '.') + "\n_end\n", "long");
    compile("=K=ramp\n__" + std::string(32, '.') + "\n_end\n", "short");
    sequencer_append("long", 0, 0);
    sequencer_append("SHORT", 1, 1);
    EXPECT_EQ(rl_counters[0].start, 0);
    EXPECT_EQ(rl_counters[1].start, 64);
    EXPECT_EQ(rl_counters[1].rloop, &rl_rloops[1]);
    EXPECT_EQ(rl_counters[1].mode, 1);
    EXPECT_EQ(rl_sequencer.song_length, 96);
    EXPECT_EQ(rl_sequencer.loop_back, &rl_counters[1]);
    for (int i = 2; i < RL_COUNTERS; ++i) sequencer_append("short", 0, 0);
    EXPECT_EXIT(sequencer_append("short", 0, 0), ::testing::ExitedWithCode(10),
                abort_pattern("insufficient conventional ram available", "sequencer_append", 0));
}

// Two loops, the first with a reloop point and the loop-back flag: after
// the first pass the song returns to the first loop, which plays from its
// reloop point until its span has passed.  The output minus the expected
// sum of thumps is silence.
TEST_F(SequencerTest, EveryHitSoundsAtItsStep) {
    compile("=K=ramp\n=S=tick\n=P=ramp\n__1234\n:K*<>.\n|>S.S.\n_end\n!reloop\n__5678\n:K.*..\n|*.SS.\n/Pa.mx\n_end\n",
            "a");
    compile("=T=tick\n__1234\n:T<..*\n_end\n", "b");
    sequencer_append("a", 1, 0);
    sequencer_append("b", 0, 0);
    ASSERT_EQ(rl_rloops[0].reloop, 4);

    const std::map<std::string, std::vector<std::pair<std::string, std::vector<int8_t>>>> loops = {
        {"a", {{"*<>..*..", as_signed(ramp_bytes())}, {">.>..**.", as_signed(tick_bytes())},
               {"....a.mx", as_signed(ramp_bytes())}}},
        {"b", {{"<..*", as_signed(tick_bytes())}}},
    };
    // Which loop step each song step plays.
    std::vector<std::pair<std::string, int>> schedule;
    for (int i = 0; i < 8; ++i) schedule.push_back({"a", i});
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4; ++i) schedule.push_back({"b", i});
        for (int i = 4; i < 8; ++i) schedule.push_back({"a", i});
        for (int i = 4; i < 8; ++i) schedule.push_back({"a", i});
    }
    const uint32_t window = at_step(static_cast<uint32_t>(schedule.size()));
    Expected e(window);
    for (size_t t = 0; t < schedule.size(); ++t)
        for (const auto& [hits, samples] : loops.at(schedule[t].first)) {
            const char how = hits[static_cast<size_t>(schedule[t].second)];
            if (how != '.') e.hit(at_step(static_cast<uint32_t>(t)), samples, how);
        }

    const std::vector<uint8_t> out = play(static_cast<int>(window / PBDIG_BLOCK) + 2);
    ASSERT_GE(out.size(), window);
    uint32_t loud = 0;
    for (uint32_t i = 0; i < window; ++i) {
        const int32_t want = std::clamp(e.sum[i], -128, 127);
        ASSERT_EQ(out[i] - 128, want) << "sample " << i << ", step " << (i - kFirst) / 1211;
        loud += want != 0;
    }
    EXPECT_GT(loud, window / 3);
}

TEST_F(SequencerTest, OnceOrRoundAndRound) {
    compile("=K=tick\n__" + std::string(16, '.') + "\n:K*" + std::string(15, '.') + "\n_end\n", "bar");
    sequencer_append("bar", 0, 1);
    play(60);
    EXPECT_EQ(rl_counters[0].in_use, 0);
    EXPECT_GT(rl_sequencer.now, 20);

    sequencer_clear();
    EXPECT_EQ(rl_sequencer.playing, 0);
    sequencer_append("bar", 1, 0);
    sequencer_play();
    int32_t highest = 0;
    bool returned = false;
    for (int b = 0; b < 120; ++b) {
        const int32_t before = rl_sequencer.now;
        play_block();
        highest = std::max(highest, rl_sequencer.now);
        returned = returned || rl_sequencer.now < before;
    }
    EXPECT_TRUE(returned);
    EXPECT_LE(highest, 16);
    EXPECT_EQ(rl_counters[0].in_use, 1);
}

TEST_F(SequencerTest, AnOctaveUpIsHalfAsLongAtHalfLevel) {
    std::vector<uint8_t> bytes(RL_THUMP_MAX);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(128 + static_cast<int>(i % 101) - 50);
    write_thump("long.22k", bytes);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(rl_pitch_steps[i], static_cast<uint16_t>(std::lround(128 * std::pow(2.0, i / 12.0)))) << i;
    compile("=K=long\n__1\n/Km\n_end\n", "up");
    sequencer_append("up", 0, 1);
    sequencer_play();
    sound_pump();
    const std::vector<int8_t> s = as_signed(bytes);
    for (uint32_t i = 0; i < 3072; ++i) ASSERT_EQ(pbdig_ring_contents()[kFirst + i], s[2 * i] >> 1) << i;
    for (uint32_t i = kFirst + 3072; i < kFirst + PBDIG_RING; ++i) ASSERT_EQ(pbdig_ring_contents()[i % PBDIG_RING], 0) << i;
}

TEST_F(SequencerTest, PlayingAgainStartsAtTheOriginOfThatMoment) {
    compile("=K=tick\n__1\n:K*\n_end\n", "one");
    sequencer_append("one", 1, 0);
    play(3);
    sequencer_stop();
    for (int b = 0; b < 5; ++b) play_block();
    EXPECT_EQ(rl_sequencer.next_position, -1);
    for (int b = 0; b < 30; ++b) play_block();  // the ring empties
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);
    sequencer_play();
    sound_pump();
    const uint32_t origin = pbdig_mix_origin();
    const std::vector<int8_t> tick = as_signed(tick_bytes());
    for (uint32_t i = 0; i < 600; ++i) ASSERT_EQ(pbdig_ring_contents()[(origin + i) % PBDIG_RING], tick[i]) << i;
    EXPECT_EQ(pbdig_ring_contents()[(origin + PBDIG_RING - 1) % PBDIG_RING], 0);
}

// The driver's clear (a restart of the card) stops the song and empties the
// ring; played again at once, before any pump, the song goes on from the
// new origin rather than from where it had rendered to.
TEST_F(SequencerTest, PlayedAgainRightAfterAClearStartsAtTheNewOrigin) {
    compile("=K=tick\n__1\n:K*\n_end\n", "one");
    sequencer_append("one", 1, 0);
    play(3);
    pbdig_clear();
    sequencer_play();
    sound_pump();
    const uint32_t origin = pbdig_mix_origin();
    const std::vector<int8_t> tick = as_signed(tick_bytes());
    for (uint32_t i = 0; i < 600; ++i) ASSERT_EQ(pbdig_ring_contents()[(origin + i) % PBDIG_RING], tick[i]) << i;
}

TEST_F(SequencerTest, AnAttachedDatabaseGivesEveryThump) {
    database({{1, 300}, {2, 50}}, "drums");
    db_record db{};
    ASSERT_EQ(db_load(&db, "drums", ATNUM | TRYEMM | TOSIGNED), 0);
    compile("=A=@1\n=M=@9\n=F=ramp\n__1\n:A*\n:M*\n:F*\n_end\n", "db");
    sequencer_set_database(&db);
    sequencer_append("db", 0, 1);
    sequencer_play();
    sound_pump();
    // Entry 9 is missing and the file thump carries @-number 0: both silent.
    EXPECT_EQ(count_in_ring(item_sample(1)), 300u);
    EXPECT_EQ(count_in_ring(0), PBDIG_RING - 300);
    for (uint32_t i = 0; i < db.count; ++i) farfree(db.entries[i].data);
    farfree(db.entries);
}

TEST_F(SequencerTest, StoppedByTheDriverAndSilentWithoutMusic) {
    compile("=K=tick\n__1\n:K*\n_end\n", "one");
    sequencer_append("one", 1, 0);
    sequencer_play();
    pbdig_clear();
    EXPECT_EQ(rl_sequencer.playing, 0);
    sequencer_play();
    pbdig_stop_all();
    EXPECT_EQ(rl_sequencer.playing, 0);

    pbdig.enabled = 1;  // effects only
    sequencer_play();
    for (int b = 0; b < 10; ++b) play_block();
    EXPECT_EQ(rl_sequencer.now, 0);
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);

    pbdig.enabled = 3;
    sequencer_rewind();
    EXPECT_EQ(rl_sequencer.playing, 0);
    EXPECT_EQ(rl_counters[0].in_use, 1);
    EXPECT_EQ(rl_sequencer.song_length, 0);
}

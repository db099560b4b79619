// The audio selection: each choice with and without a card, the settings word
// it leaves, and the confirmation the player hears.

#include <cstdio>
#include <vector>

#include "pc/speaker.h"
#include "sound_fixture.h"

namespace {

class AudioBox : public SoundTest {
protected:
    void boot_with(bool card, uint16_t word) {
        config.sound_card = card;
        boot();
        cfg_set_audio_word(word);
        sound_config_init();
    }
    // Keys typed on the PC keyboard into the BIOS buffer, in order.
    static void type(const char* keys) {
        for (const char* k = keys; *k; ++k) {
            const uint8_t scan = *k == 'E' ? 0x01 : *k == '0' ? 0x0B : uint8_t(0x02 + (*k - '1'));
            pc::key_byte(scan);
            pc::key_byte(uint8_t(scan | 0x80));
            for (int i = 0; i < 8; ++i) inportb(0x64);
        }
    }
    // Frequency (Hz) of the speaker's square wave over samples [from, to) of
    // the capture: its rising edges through the middle of the swing.
    static double frequency(size_t from, size_t to) {
        const std::vector<uint8_t>& s = captured();
        const int mid = 0x80 + pc::kSpeakerAmplitude;
        int n = 0;
        for (size_t i = from + 1; i < to && i < s.size(); ++i) n += s[i - 1] < mid && s[i] >= mid;
        return n * 1e6 / 45.0 / double(to - from);
    }
    // The first and one past the last sample that is not silence.
    static void sounding(size_t& first, size_t& end) {
        const std::vector<uint8_t>& s = captured();
        first = 0;
        while (first < s.size() && s[first] == 0x80) ++first;
        end = s.size();
        while (end > first && s[end - 1] == 0x80) --end;
    }
    static bool heard() {
        for (uint8_t v : captured())
            if (v != 0x80) return true;
        return false;
    }
};

TEST_F(AudioBox, ChoicesLeaveTheSettingsWord) {
    struct Case {
        bool card;
        uint16_t word;
        const char* keys;  // E is Esc
        uint16_t stored;
        uint16_t enabled;
        int16_t speaker;
    } cases[] = {
        {true, 1, "2", 3, 1, 0},    {true, 1, "0", 2, 0, 0},  {true, 1, "3", 1, 3, 0},
        {true, 5, "E", 5, 3, 1},    {true, 2, "1", 7, 1, 1},  {true, 2, "E", 2, 0, 0},
        // Without a card 2 and 3 are not offered: the box waits for another key.
        {false, 1, "23E", 1, 3, 0}, {false, 1, "1", 5, 3, 1}, {false, 1, "0", 2, 0, 0},
    };
    for (const Case& c : cases) {
        boot_with(c.card, c.word);
        type(c.keys);
        audio_select();
        EXPECT_EQ(cfg_audio_word(), c.stored) << c.card << " " << c.word << " " << c.keys;
        EXPECT_EQ(pbdig.enabled, c.enabled) << c.keys;
        EXPECT_EQ(audio_pc_speaker, c.speaker) << c.keys;
        EXPECT_FALSE(kbd_hit());
    }
    // "1" after "3" keeps the music: 5.
    boot_with(true, 1);
    type("3");
    audio_select();
    type("1");
    audio_select();
    EXPECT_EQ(cfg_audio_word(), 5);
}

TEST_F(AudioBox, SpeakerConfirmsWithThreeTonesOfATickEach) {
    boot_with(false, 1);
    type("1");
    audio_select();
    tick_wait(3);  // the last blocks reach the capture
    size_t first, end;
    sounding(first, end);
    // 5000 Hz from the first tick on (it may start within a tick), then
    // 2000 Hz and 4000 Hz for a whole tick each, then silence.
    const double tick = 1e6 / 45.0 * 65536.0 / 1193182.0;
    EXPECT_GT(end - first, 2 * tick);
    EXPECT_LT(end - first, 3 * tick + 10);
    EXPECT_NEAR(frequency(first, first + 200), 5000, 500);
    EXPECT_NEAR(frequency(end - size_t(2 * tick) + 50, end - size_t(tick) - 50), 2000, 150);
    EXPECT_NEAR(frequency(end - size_t(tick) + 50, end - 50), 4000, 300);
    EXPECT_EQ(inportb(0x61) & 3, 0);  // the speaker is off again
}

TEST_F(AudioBox, CardConfirmsWithTheTestToneAndSilenceIsSilent) {
    struct Case {
        const char* keys;
        bool tones;      // speaker tones before the card's tone
        bool card_tone;  // the card's test tone is mixed in
    } cases[] = {{"2", false, true}, {"3", false, true}, {"1", true, false}, {"0", false, false},
                 // Esc keeps the flags and confirms them again.
                 {"E", false, true}};
    for (const Case& c : cases) {
        boot_with(true, 1);
        freeze();
        type(c.keys);
        audio_select();
        EXPECT_EQ(pbdig_ring_contents()[pbdig_mix_origin()] == -32, c.card_tone) << c.keys;
        EXPECT_EQ(heard(), c.tones) << c.keys;
    }
}

}  // namespace

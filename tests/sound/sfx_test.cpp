// The game's effects: substitution, playing, the engine noise, silence, the
// start-up flags, and the effects built for the game.
#include <cstring>
#include <set>

#include "sound_fixture.h"
#include "pc/testing.h"

// Adds a start in the game's own order to the common fixture. Tests then move the sound on by hand
// with play_block, so ring contents and lengths can be checked exactly.
class SfxTest : public SoundTest {
protected:
    // The driver started, the effect database of `items` loaded, and the
    // handler held still.
    void game_sound(const std::vector<std::pair<int, uint32_t>>& items) {
        // The order matters: boot clears the earlier state, the files must exist before sfx_init
        // loads them, and the audio word must be set before sound_config_init reads it. Word 1
        // turns on effects and music. The freeze comes last, as it stops the handler of a driver
        // already started and empties the ring.
        boot();
        database(items);
        cfg_set_audio_word(1);
        sound_config_init();
        sfx_init();
        ASSERT_TRUE(sfx_db.loaded);
        freeze();
    }
};

// The number asked for and the number the substitution settles on, which may itself be missing
// from the database.
struct SubstituteCase {
    int16_t asked, played;
};

TEST_F(SfxTest, MissingEffectsAreReplaced) {
    game_sound({{50, 10}, {55, 10}});
    const SubstituteCase cases[] = {
        {160, 55},  // missing, replaced
        {50, 50},   // present: the table is not consulted
        {145, 155}, // neither 145 nor 155: still missing, and the walk ends
        {156, 155},
        {165, 155},
        {7, 7},
    };
    // A present effect and one without a replacement, such as 7, both come back unchanged, so the
    // caller must still check that the result can be played.
    for (const SubstituteCase& c : cases) EXPECT_EQ(sfx_substitute(c.asked), c.played) << c.asked;

    sfx_play(160);
    EXPECT_EQ(count_in_ring(item_sample(55)), 10u);
    sfx_play(145);  // nothing to play
    // Only the ten samples of effect 55, each 55 + 1 = 56, are in the ring; the missing effect
    // added none.
    EXPECT_EQ(count_in_ring(0), PBDIG_RING - 10);
}

TEST_F(SfxTest, LongEffectsGetAVoice) {
    // 20000 samples exceed the ring's 16384, so the rest must be fed in by later pumps, which is
    // what the voice is for. The 1400 of effect 60 go in at once.
    game_sound({{155, 20000}, {60, 1400}});
    sfx_play(60);
    EXPECT_EQ(voices_in_use(), 0);
    sfx_silence();
    sfx_play(155);
    EXPECT_EQ(voices_in_use(), 1);
    uint32_t heard = 0;
    // 80 blocks are 40960 samples, about twice the effect. An exact count of 20000 shows that no
    // sample is lost or repeated where the ring wraps or the voice ends.
    for (int b = 0; b < 80; ++b)
        for (uint8_t s : play_block()) heard += s == item_byte(155);
    EXPECT_EQ(heard, 20000u);
}

TEST_F(SfxTest, EngineNoiseFollowsTheLevel) {
    game_sound({{60, 100}});
    // Only sets the level here; the table is filled and handed to the driver at the next keyboard
    // poll.
    sfx_noise(1);
    kbd_hit();  // the refresh runs as a poll hook
    EXPECT_EQ(pbdig.bg_table, sfx_noise_table);
    EXPECT_EQ(pbdig.bg_step, 5);
    std::set<int> values;
    for (int8_t b : sfx_noise_table) {
        ASSERT_GE(b, -15);
        ASSERT_LE(b, 16);
        values.insert(b);
    }
    // The range -15 to 16 has 32 values, so more than 20 different ones rules out a constant or
    // barely changing table.
    EXPECT_GT(values.size(), 20u);
    // Copied because the next poll overwrites the table in place.
    std::vector<int8_t> first(sfx_noise_table, sfx_noise_table + 1024);
    kbd_hit();
    EXPECT_NE(std::memcmp(first.data(), sfx_noise_table, 1024), 0);  // fresh bytes every poll

    sfx_noise(0);
    kbd_hit();
    EXPECT_EQ(pbdig.bg_step, 0);
    for (int8_t b : sfx_noise_table) ASSERT_EQ(b, 0);
}

TEST_F(SfxTest, PcSpeakerModeSilencesEffectsAndNoise) {
    game_sound({{60, 100}});
    // Set after the start, since sound_config_init sets this flag itself from the audio word. The
    // driver stays enabled, so the silence comes from the effect calls.
    audio_pc_speaker = 1;
    sfx_play(60);
    sfx_noise(1);
    EXPECT_EQ(sfx_noise_level, 0);
    kbd_hit();
    EXPECT_EQ(count_in_ring(0), PBDIG_RING);
    for (uint8_t s : play_block()) ASSERT_EQ(s, 0x80);
}

TEST_F(SfxTest, SilenceStopsEverything) {
    game_sound({{155, 20000}});
    sfx_play(155);
    sfx_noise_now(1);
    // Bits 0 and 1 of port 61h are the timer gate and the speaker data; both set lets the PC
    // speaker sound. The other bits are kept.
    outportb(0x61, static_cast<uint8_t>(inportb(0x61) | 3));
    sfx_silence();
    EXPECT_EQ(voices_in_use(), 0);
    EXPECT_EQ(sfx_noise_level, 0);
    EXPECT_EQ(pbdig.bg_step, 0);
    EXPECT_EQ(inportb(0x61) & 3, 0);
    for (uint8_t s : play_block()) ASSERT_EQ(s, 0x80);
}

TEST_F(SfxTest, WithoutACardNothingIsLoadedOrHeard) {
    config.sound_card = false;
    boot();
    EXPECT_EQ(dos_getenv("BLASTER"), nullptr);
    cfg_set_audio_word(1);
    sound_config_init();
    sfx_init();  // no database files here, and none are needed
    EXPECT_FALSE(sfx_db.loaded);
    sfx_play(60);
    sfx_noise_now(1);
    tick_wait(6);
    // Makes sure there is output to look at, or the loop below would pass on an empty capture.
    ASSERT_GT(captured().size(), 2000u);
    for (uint8_t s : captured()) ASSERT_EQ(s, 0x80);
}

TEST_F(SfxTest, MissingDatabaseEndsWithCode30) {
    boot();
    cfg_set_audio_word(1);
    sound_config_init();
    // The exit happens in a child process, so the test itself goes on. The message can be matched
    // because boot sends the machine's standard output to stderr, and the temporary directory
    // holds no database.
    EXPECT_EXIT(sfx_init(), ::testing::ExitedWithCode(30),
                "file not found\nclue:'db_load: missing file\\(s\\): 'ksnsfx.dbo' or 'ksnsfx.dbk''");
}

// The word 1 gives effects and music, 2 neither, 3 effects alone and 5 both with the PC speaker
// flag. A ZAMSOUND value overrides it: "0" leaves music only, "1" gives both. The enabled field is
// effects plus twice music, so music alone is 2.
struct ConfigCase {
    const char* zamsound;  // null: not set
    uint16_t word;
    int16_t effects, music, speaker;
    uint16_t enabled;
};

TEST_F(SfxTest, StartUpFlags) {
    const ConfigCase cases[] = {
        {nullptr, 1, 1, 1, 0, 3}, {nullptr, 2, 0, 0, 0, 0}, {nullptr, 5, 1, 1, 1, 3},
        {nullptr, 3, 1, 0, 0, 1}, {"0", 5, 0, 1, 0, 2},     {"1", 2, 1, 1, 0, 3},
    };
    for (const ConfigCase& c : cases) {
        boot();
        if (c.zamsound) pc::dos_setenv("ZAMSOUND", c.zamsound);
        else pc::dos_setenv("ZAMSOUND", nullptr);
        cfg_set_audio_word(c.word);
        sound_config_init();
        EXPECT_EQ(audio_effects, c.effects) << c.word;
        EXPECT_EQ(audio_music, c.music) << c.word;
        EXPECT_EQ(audio_pc_speaker, c.speaker) << c.word;
        EXPECT_EQ(pbdig.enabled, c.enabled) << c.word;
        // The driver runs even where every flag is off, as with word 2.
        EXPECT_EQ(pbdig.running, 1);
    }
}

// The effects built for the game: all thirteen, each its proper length, at
// silence at both ends, and loud without reaching full scale.
TEST_F(SfxTest, GameEffectsAreCleanAndComplete) {
    boot();
    db_record db{};
    const std::string base = std::string(KESTRION_GAME_DIR) + "/ksnsfx";
    // Loaded without TOSIGNED, so the bytes stay unsigned and silence is 80h.
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    struct Effect {
        int n;
        bool short_one;
    } effects[] = {{40, true},   {50, true},   {55, false},  {60, true},   {70, false},
                   {120, true},  {140, false}, {145, false}, {150, false}, {155, false},
                   {156, false}, {160, true},  {165, false}};
    for (const Effect& e : effects) {
        uint32_t length = 0;
        uint8_t* p = db_lock(&db, static_cast<uint16_t>(e.n), &length, 0);
        ASSERT_NE(p, nullptr) << e.n;
        if (e.short_one) EXPECT_LE(length, 1536u) << e.n;
        else EXPECT_GT(length, 1536u) << e.n;
        int lo = 255, hi = 0;
        for (uint32_t i = 0; i < length; ++i) {
            lo = std::min<int>(lo, p[i]);
            hi = std::max<int>(hi, p[i]);
        }
        // A clipped sample would sit at 0 or 255, so neither end may be reached; the spread of
        // more than 60 rules out a nearly silent effect.
        EXPECT_GT(lo, 0) << e.n;
        EXPECT_LT(hi, 255) << e.n;
        EXPECT_GT(hi - lo, 60) << e.n;
        // No click: the first and last few samples sit at silence.
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], 0x80, 2) << e.n;
            EXPECT_NEAR(p[length - 1 - i], 0x80, 2) << e.n;
        }
        EXPECT_EQ(db.entries[e.n].extra, 22050u) << e.n;
        db_unlock(&db);
    }
    // At least 15872 bytes each, which is the ring's 16384 less one block of 512.
    for (int n : {155, 145, 70}) EXPECT_GT(db.entries[n].length, 15871u) << n;
    // The data goes first, because its pointers are held in the entries freed next.
    for (uint32_t i = 0; i < db.count; ++i) farfree(db.entries[i].data);
    farfree(db.entries);
}

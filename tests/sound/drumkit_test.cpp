// The drum kit and the demo library built for the game directory: every
// thump short enough, clean at both ends and loud, and every demo loop
// compiling with thumps that are there.
#include <set>

#include "music_fixture.h"

using DrumKitTest = MusicTest;

TEST_F(DrumKitTest, ThumpsAreShortCleanAndLoud) {
    for (const char* name : {"kick", "snare", "hat", "ohat", "tom", "clap"}) {
        const std::string path = std::string(KESTRION_GAME_DIR) + "/" + name + ".22k";
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        // One byte more than the limit, so a file that is too long reads as RL_THUMP_MAX + 1 bytes
        // and fails the length check below instead of being cut to fit unnoticed.
        std::vector<uint8_t> s(RL_THUMP_MAX + 1);
        s.resize(std::fread(s.data(), 1, s.size(), f));
        std::fclose(f);
        EXPECT_LE(s.size(), RL_THUMP_MAX) << name;
        ASSERT_GT(s.size(), 1000u) << name;
        int lo = 255, hi = 0;
        for (uint8_t v : s) {
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
        // The swing is measured in raw 8-bit units. The two checks after it keep every sample off
        // 0 and 255, where a clipped waveform would sit.
        EXPECT_GT(hi - lo, 60) << name;
        EXPECT_GT(lo, 0) << name;
        EXPECT_LT(hi, 255) << name;
        // No click: the first and last samples sit at silence.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(s[i], 0x80, 2) << name << " start " << i;
            EXPECT_NEAR(s[s.size() - 1 - i], 0x80, 2) << name << " end " << i;
        }
    }
}

TEST_F(DrumKitTest, DemoLoopsCompileWithTheirThumps) {
    // "demo" and "ksnsfx" are named without a path, so both loads must run while the game
    // directory is current. Passing 1 compiles the whole library here, before the directory
    // changes back.
    ASSERT_EQ(chdir(KESTRION_GAME_DIR), 0);
    rloop_library("demo", 1);
    db_record db{};
    ASSERT_EQ(db_load(&db, "ksnsfx", ATNUM | TRYEMM | TOSIGNED), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::set<std::string> names;
    bool reloop = false, pitched_effects = false;
    // Loops fill the table from slot 0 up, so the first empty name marks the end.
    for (int i = 0; i < RL_RLOOPS && rl_rloops[i].name[0]; ++i) {
        const rl_rloop& r = rl_rloops[i];
        names.insert(r.name);
        reloop = reloop || r.reloop > 0;
        bool atnums = false, pitches = false;
        for (int k = 0; k < r.thump_count; ++k) {
            const rl_thump* t = r.thump_table[k];
            if (t->atnum) EXPECT_TRUE(db_exists(&db, t->atnum)) << r.name << " " << t->name;
            else EXPECT_GT(uint32_t{t->length}, 0u) << r.name << " " << t->name;
            atnums = atnums || t->atnum;
            // Hit values from RL_HIT_PITCH0 up are pitches. The effect and the pitch need only
            // share a loop, not a track.
            for (uint32_t s = 0; s < r.length; ++s) pitches = pitches || r.hit_tracks[k][s] >= RL_HIT_PITCH0;
        }
        pitched_effects = pitched_effects || (atnums && pitches);
    }
    EXPECT_EQ(names, (std::set<std::string>{"groove", "fill", "chimes"}));
    EXPECT_TRUE(reloop);
    EXPECT_TRUE(pitched_effects);
    for (uint32_t i = 0; i < db.count; ++i) farfree(db.entries[i].data);
    farfree(db.entries);
}

// The score file shared by several copies of the game: a save puts this
// copy's entries and games into what another copy saved meanwhile, waits for
// another copy's lock and gives up after a while, and a save that cannot be
// written says so once on standard error and in the debug log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "../common/files_fixture.h"
#include "../common/other_user.h"
#include "config/debug.h"
#include "pc/dos.h"
#include "pc/testing.h"
#include "scores/hisc.h"

using namespace files_test;

namespace {

class SharedScores : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        hisc_reset_state();
        hisc_first_score = 5000;
        hisc_decrement = 1000;
        hisc_minimum = 500;
        hisc_filename = "kestrion.dat";
    }
    void TearDown() override {
        hisc_reset_state();
        InTempDir::TearDown();
    }
};

HiscRecord entry(uint32_t score, const char* name) {
    HiscRecord r{};
    r.score = score;
    r.wave = 3;
    r.time = 1234;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// One game of this copy that enters the table with `score` under `name`
// (none: a game that does not enter it), and the saves that follow it.
void play(uint32_t score, const char* name) {
    hisc_load();
    hisc_count_game();
    if (name) {
        hisc_enter(entry(score, name));
        hisc_save();
    }
    hisc_save();
}

// The same game played by another copy of the game, a process of its own
// that reads the file afresh.
bool other_copy_plays(uint32_t score, const char* name) {
    return in_child(
        [&] {
            hisc_reset_state();
            hisc_init();
            play(score, name);
            return true;
        },
        false);
}

struct Saved {
    std::vector<HiscRecord> table;
    uint32_t games = 0;
};

Saved saved_file() {
    const std::vector<uint8_t> b = read_bytes("kestrion.dat");
    Saved s;
    if (b.size() != HISC_FILE_SIZE) return s;
    for (int i = 0; i < HISC_COUNT; ++i) {
        HiscRecord r;
        std::memcpy(&r, &b[8 + i * sizeof r], sizeof r);
        hisc_scramble(&r);
        s.table.push_back(r);
    }
    std::memcpy(&s.games, &b[b.size() - 4], 4);
    return s;
}

int rank_of(const std::vector<HiscRecord>& table, const char* name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(table[i].name, name) == 0) return static_cast<int>(i) + 1;
    return 0;
}

// What `body` writes to standard error.  The file that catches it lies
// outside the test's folder, and the other user may write it.
std::string error_output_of(const std::function<void()>& body) {
    char path[] = "/tmp/kestrion-stderr-XXXXXX";
    const int to = mkstemp(path);
    if (to < 0) return "(no file to catch standard error)";
    fchmod(to, 0666);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(to, 2);
    close(to);
    body();
    dup2(saved, 2);
    close(saved);
    const std::vector<uint8_t> b = read_bytes(path);
    unlink(path);
    return std::string(b.begin(), b.end());
}

std::string debug_log() {
    dbg_reset_state();  // closes the log
    const std::vector<uint8_t> b = read_bytes("debug.out");
    return std::string(b.begin(), b.end());
}

// Another copy's game ends while this copy's player types a name: the save
// of each keeps the other's entry and game.
TEST_F(SharedScores, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
    struct Case {
        const char* what;
        uint32_t theirs, mine;  // scores; 0: a game that does not enter the table
        int their_rank, my_rank;
    } cases[] = {
        {"both enter", 4500, 2500, 2, 5},
        {"mine beats theirs", 700, 4200, 7, 2},
        {"only theirs enters", 3500, 0, 3, 0},
        {"only mine enters", 0, 9000, 0, 1},
        {"equal scores: the one saved first ranks first", 1500, 1500, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("kestrion.dat");
        hisc_reset_state();
        hisc_init();
        const uint32_t games_before = saved_file().games;
        hisc_load();
        hisc_count_game();
        if (c.mine) hisc_enter(entry(c.mine, "mine"));
        ASSERT_TRUE(other_copy_plays(c.theirs, c.theirs ? "theirs" : nullptr));
        hisc_save();
        hisc_save();
        const Saved s = saved_file();
        EXPECT_EQ(s.games, games_before + 2);
        EXPECT_EQ(rank_of(s.table, "theirs"), c.their_rank);
        EXPECT_EQ(rank_of(s.table, "mine"), c.my_rank);
        // The table in memory is the merged one.
        EXPECT_EQ(hisc_games_played, s.games);
        EXPECT_EQ(std::memcmp(hisc_table, s.table.data(), HISC_COUNT * sizeof(HiscRecord)), 0);
        EXPECT_EQ(s.table[99].score, 500u);  // still 100 kept, the lowest gone
    }
}

// An entry that another copy's better ones have pushed below the table's
// last place does not enter it; the game still counts.
TEST_F(SharedScores, AnEntryBelowTheFreshTablesLastPlaceStaysOut) {
    hisc_init();
    hisc_count_game();
    hisc_enter(entry(600, "mine"));
    ASSERT_TRUE(in_child(
        [] {
            hisc_reset_state();
            hisc_init();
            for (int i = 0; i < HISC_COUNT; ++i) hisc_table[i] = entry(800 + i, "theirs");
            hisc_games_played = 40;
            hisc_save();
            return true;
        },
        false));
    hisc_save();
    const Saved s = saved_file();
    EXPECT_EQ(rank_of(s.table, "mine"), 0);
    EXPECT_EQ(s.table[99].score, 800u);
    EXPECT_EQ(s.games, 41u);
}

// A copy that cannot have the lock gives up after its wait, says so once
// and saves nothing; the next save, with the lock free, writes what it kept.
TEST_F(SharedScores, ASaveGivesUpOnALockHeldTooLongAndTheNextOneSavesAll) {
    hisc_init();
    pc::dos_setenv("_DEBUG", "5");
    dbg_reset_state();
    const std::vector<uint8_t> before = read_bytes("kestrion.dat");
    const int held = dos_lock_saved("kestrion.dat", 0);  // another copy's, as far as the save can tell
    ASSERT_GE(held, 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string said = error_output_of([] {
        hisc_count_game();
        hisc_enter(entry(7000, "waited"));
        hisc_save();
    });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(6000));
    EXPECT_EQ(said, "kestrion: kestrion.dat: not saved: another copy of the game kept it locked\n");
    EXPECT_EQ(read_bytes("kestrion.dat"), before);
    EXPECT_EQ(hisc_table[0].score, 7000u);  // the player still sees the game's entry
    dos_unlock_saved(held);

    EXPECT_EQ(error_output_of([] { play(100, nullptr); }), "");
    const Saved s = saved_file();
    EXPECT_EQ(rank_of(s.table, "waited"), 1);
    EXPECT_EQ(s.games, 2u);
    const std::string log = debug_log();
    EXPECT_NE(log.find("kestrion.dat: lock held by another copy for 3000 ms; gave up"), std::string::npos) << log;
    EXPECT_NE(log.find("kestrion.dat: not saved: another copy of the game kept it locked"), std::string::npos);
    pc::dos_setenv("_DEBUG", nullptr);
}

// In a folder that this user may not write, the game goes on and each file
// that cannot be saved is named once.
TEST_F(SharedScores, AFolderWithoutWritePermissionIsReportedOnce) {
    hisc_init();
    const std::vector<uint8_t> before = read_bytes("kestrion.dat");
    // Read-only for the user the piece runs as (see other_user.h); the lock
    // file goes first, while the folder may still be written.
    ASSERT_EQ(unlink("kestrion.dat.lock"), 0);
    ASSERT_EQ(chmod(dir.c_str(), running_as_root() ? 0755 : 0555), 0);
    ASSERT_EQ(chmod("kestrion.dat", readable_not_writable_mode()), 0);
    EXPECT_TRUE(as_other_user([] {
        const std::string said = error_output_of([] {
            hisc_reset_state();
            hisc_init();
            play(6000, "unsaved");
            play(5500, "unsaved too");
        });
        return said == "kestrion: kestrion.dat: not saved: Permission denied\n" && hisc_table[0].score == 6000 &&
               hisc_table[1].score == 5500;
    }));
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    EXPECT_EQ(read_bytes("kestrion.dat"), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"kestrion.dat"});
}

}  // namespace

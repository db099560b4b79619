// The score file: the default table, the round trip through the scrambled
// layout, the two older layouts, short and damaged files, sorting, the text
// fields and the user identity.
#include <csignal>
#include <cstring>

#include <sys/wait.h>

#include "../common/files_fixture.h"
#include "../common/other_user.h"
#include "game/wave.h"
#include "pc/machine.h"
#include "scores/hisc.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

// Runs the score table code against real files in a temporary directory and compares the bytes on
// disk with the records in hisc_table. The fixture sets the table's globals first, so a test can
// still change them before hisc_init builds the table. Tests then edit that shared table in place,
// write it with hisc_save, which also sorts it, and fill it again with hisc_load. Older and
// damaged files are put together by hand from the byte helpers. A complete file is an 8-byte
// signature, 100 records of 200 bytes and two 4-byte counters.
constexpr size_t kRec = 200;
constexpr size_t kPlain = 92;

// Score settings are globals, so they are reset and set again for each test. File names are
// relative and land in the directory that the base class prepares, which is why its SetUp runs
// first and its TearDown last.
class Scores : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        hisc_reset_state();
        hisc_title = "*** Kestrion Hall Of Fame ***";
        hisc_first_score = 5000;
        hisc_decrement = 1000;
        hisc_minimum = 500;
        hisc_filename = "kestrion.dat";
        // Variables inherited by the machine's environment would otherwise decide the user
        // identity.
        for (const char* v : {"MAIL_NAME", "USER", "USERID", "UID", "NETID"}) pc::dos_setenv(v, nullptr);
    }
    void TearDown() override {
        hisc_reset_state();
        InTempDir::TearDown();
    }
};

// A plain record of the older layouts (the first 92 bytes).
std::vector<uint8_t> plain_record(uint32_t score, uint16_t wave, const char* name) {
    // The zero fill also ends the name, because only its characters are copied below. A name may
    // have at most 81 of them, as 92 - 10 = 82 bytes are left with the terminator.
    std::vector<uint8_t> r(kPlain, 0);
    std::memcpy(&r[0], &score, 4);
    uint32_t t = 123456;
    std::memcpy(&r[4], &t, 4);
    std::memcpy(&r[8], &wave, 2);
    std::memcpy(&r[10], name, std::strlen(name));
    return r;
}

// Gives the bytes in the host's own order, the same way the records are copied to and from memory.
std::vector<uint8_t> u32(uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

const std::vector<uint8_t> kSigNew = {'E', 'N', 'C', 'H', 'I', 'S', 'C', 0x1A};
const std::vector<uint8_t> kSigOld = {'Z', 'A', 'M', 'H', 'I', 'S', 'C', 0x1A};

TEST_F(Scores, FirstRunBuildsAndSavesTheDefaultTable) {
    hisc_init();
    ASSERT_NE(hisc_table, nullptr);
    EXPECT_TRUE(hisc_ready);
    EXPECT_TRUE(hisc_wave_column);
    const uint32_t expect_top[] = {5000, 4000, 3000, 2000, 1000, 500, 500};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(hisc_table[i].score, expect_top[i]) << i;
    EXPECT_EQ(hisc_table[99].score, 500u);
    for (int i = 0; i < HISC_COUNT; ++i) {
        EXPECT_EQ(hisc_table[i].wave, 1);
        EXPECT_EQ(hisc_table[i].name[0], 0);
        EXPECT_EQ(hisc_table[i].time, static_cast<uint32_t>(pc::config().calendar_start));
    }
    EXPECT_EQ(hisc_avg, 625u);  // (5000 + 4000 + 3000 + 2000 + 1000 + 95 x 500) / 100

    std::vector<uint8_t> file = read_bytes("kestrion.dat");
    ASSERT_EQ(file.size(), 20016u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8), kSigNew);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 8, file.end()), std::vector<uint8_t>(8, 0));
    // The save's lock file stays beside it; no temporary file does.
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.dat", "kestrion.dat.lock"}));
}

TEST_F(Scores, TheTablesOwnDefaultsApplyWhenTheGameSetsNone) {
    // Only the first score and the name differ from the fixture here. Slot 9 gets 10000 - 9 x 1000
    // = 1000, and slot 10 would reach 0 and is held at 500.
    hisc_first_score = 10000;
    hisc_filename = nullptr;
    hisc_init();
    EXPECT_STREQ(hisc_filename, "kestrion.dat");
    const uint32_t expect_top[] = {10000, 9000, 8000};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hisc_table[i].score, expect_top[i]);
    EXPECT_EQ(hisc_table[9].score, 1000u);
    EXPECT_EQ(hisc_table[10].score, 500u);
}

// The key is part of the file format: this pins the bytes that scrambling
// an all-zero record produces, so that no change can ever slip in.
TEST_F(Scores, ScramblingKeyIsFixed) {
    HiscRecord r{};
    hisc_scramble(&r);
    const uint8_t golden[16] = {0xA7, 0xC4, 0x29, 0xBC, 0x1D, 0x6C, 0x03, 0xAC,
                                0xC9, 0x2E, 0xC1, 0x22, 0x71, 0x08, 0xB1, 0xCE};
    EXPECT_EQ(std::memcmp(&r, golden, sizeof golden), 0);
    // Scrambling is its own inverse: a second pass restores the record. The other tests rely on
    // this, using one call both to make stored records and to decode them.
    hisc_scramble(&r);
    HiscRecord zero{};
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
}

TEST_F(Scores, SavedTableReadsBackUnchanged) {
    hisc_init();
    for (int i = 0; i < HISC_COUNT; ++i) {
        HiscRecord& r = hisc_table[i];
        // Scores fall by 7 per slot, so the sort in hisc_save moves nothing and the copy taken
        // before saving can be compared slot by slot.
        r.score = 100000u - static_cast<uint32_t>(i) * 7u;
        r.time = 1000000u + static_cast<uint32_t>(i);
        r.wave = static_cast<uint16_t>(i + 2);
        std::snprintf(r.name, sizeof r.name, "player %d", i);
        std::snprintf(r.user, sizeof r.user, "user%d", i);
    }
    hisc_games_played = 77;
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(hisc_table),
                                reinterpret_cast<uint8_t*>(hisc_table) + 20000);
    hisc_save();
    std::vector<uint8_t> file = read_bytes("kestrion.dat");
    ASSERT_EQ(file.size(), 20016u);
    // Each record is scrambled on its own.
    HiscRecord third;
    std::memcpy(&third, &file[8 + 2 * kRec], kRec);
    // The stored bytes must differ first and match only after unscrambling; without this check a
    // file written in plain form could go unnoticed.
    EXPECT_NE(std::memcmp(&third, &hisc_table[2], kRec), 0);
    hisc_scramble(&third);
    EXPECT_EQ(std::memcmp(&third, &hisc_table[2], kRec), 0);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 8, file.end() - 4), u32(77));
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), u32(77));

    // With memory wiped, matching contents can only have come from the file.
    std::memset(hisc_table, 0, 20000);
    hisc_games_played = 0;
    uint32_t avg = hisc_load();
    EXPECT_EQ(hisc_games_played, 77u);
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(hisc_table),
                                   reinterpret_cast<uint8_t*>(hisc_table) + 20000),
              before);
    // The scores average 100000 - 7 x 49.5 = 99653.5.
    EXPECT_EQ(avg, 99653u);  // the mean of 100000, 99993, ... 99307, truncated
}

TEST_F(Scores, OlderAndDamagedFiles) {
    // Scores count down from first_score, so with 800 and 100 records the last is 701. None is 0,
    // which lets the loop below tell filled slots from empty ones.
    auto plain_table = [](int n, int first_score) {
        std::vector<uint8_t> b;
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "old %d", i);
            append(b, plain_record(static_cast<uint32_t>(first_score - i), static_cast<uint16_t>(i + 1), name));
        }
        return b;
    };
    auto scrambled_table = [](int n) {
        std::vector<uint8_t> b;
        for (int i = 0; i < n; ++i) {
            HiscRecord r{};
            r.score = static_cast<uint32_t>(9000 - i);
            r.wave = 3;
            std::snprintf(r.name, sizeof r.name, "new %d", i);
            hisc_scramble(&r);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
            b.insert(b.end(), p, p + kRec);
        }
        return b;
    };

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int records;  // read from the file
        const char* first_name;
        uint32_t counter;
    };
    std::vector<Case> cases;
    {
        // There is no signature, so records start at byte 0. The file ends after 30 x 92 = 2760
        // bytes, before any counter.
        std::vector<uint8_t> f = plain_table(30, 800);
        cases.push_back({"headerless, 30 records, nothing after", f, 30, "old 0", 0});
    }
    {
        std::vector<uint8_t> f = kSigOld;
        append(f, plain_table(100, 800));
        append(f, u32(12));
        append(f, u32(12));
        cases.push_back({"old signature, full table", f, 100, "old 0", 12});
    }
    {
        std::vector<uint8_t> f = plain_table(100, 800);
        append(f, u32(5));
        append(f, u32(5));
        cases.push_back({"headerless, full table", f, 100, "old 0", 5});
    }
    {
        std::vector<uint8_t> f = kSigNew;
        append(f, scrambled_table(100));
        append(f, u32(3));
        append(f, u32(4));
        // A counter is believed only if both copies agree; 3 against 4 gives 0.
        cases.push_back({"counters disagree", f, 100, "new 0", 0});
    }
    {
        std::vector<uint8_t> f = kSigNew;
        append(f, scrambled_table(100));
        append(f, u32(3));
        // A single copy has nothing to confirm it, so the count is 0 again while all 100 records
        // are kept.
        cases.push_back({"second counter missing", f, 100, "new 0", 0});
    }
    {
        std::vector<uint8_t> f = kSigNew;
        append(f, scrambled_table(3));
        // The 100 extra bytes are too few for a fourth record and must be dropped, not decoded as
        // one.
        f.resize(f.size() + 100, 0x55);  // half a record
        cases.push_back({"short scrambled file", f, 3, "new 0", 0});
    }
    cases.push_back({"empty file", {}, 0, "", 0});

    hisc_init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("kestrion.dat", c.file);
        // A value that no case expects, so a load that leaves the counter alone is noticed even
        // where 0 is right.
        hisc_games_played = 999;
        hisc_load();
        EXPECT_EQ(hisc_games_played, c.counter);
        EXPECT_STREQ(hisc_table[0].name, c.first_name);
        for (int i = 0; i < HISC_COUNT; ++i) {
            const HiscRecord& r = hisc_table[i];
            if (i < c.records) {
                EXPECT_NE(r.score, 0u) << i;
                continue;
            }
            // Slots the file did not fill are empty records.
            EXPECT_EQ(r.score, 0u) << i;
            // An empty slot is not all zero bytes: its wave is 1, as in the default table.
            EXPECT_EQ(r.wave, 1) << i;
            EXPECT_EQ(r.name[0], 0) << i;
            EXPECT_EQ(r.user[0], 0) << i;
        }
        // The first byte tells the layouts apart. The new signature starts with E, the old one
        // with Z, and a headerless file with the low byte of score 800, which is 0x20. The record
        // count is tested first because the empty file has no byte 0.
        if (c.records > 0 && c.file[0] != 'E') {
            // Older records carry no user identity and nothing past byte 92.
            EXPECT_EQ(hisc_table[0].user[0], 0);
            EXPECT_EQ(hisc_table[0].time, 123456u);
        }
        // Whatever was read, saving writes the scrambled layout.
        hisc_save();
        std::vector<uint8_t> saved = read_bytes("kestrion.dat");
        ASSERT_EQ(saved.size(), 20016u);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 8), kSigNew);
    }
}

TEST_F(Scores, SortKeepsEqualScoresInTheirOrder) {
    hisc_init();
    for (int i = 0; i < HISC_COUNT; ++i) {
        // Scores run from 1000 down to 10. Slot 6 is then raised from 940 to 950 to tie with r5,
        // and slot 99 from 10 to 980 to tie with r2. The new entry lands in slot 3 and pushes r3
        // and all below it down by one, so r5 and r6 end up in slots 6 and 7.
        hisc_table[i].score = static_cast<uint32_t>(1000 - i * 10);
        std::snprintf(hisc_table[i].name, sizeof hisc_table[i].name, "r%d", i);
    }
    hisc_table[6].score = hisc_table[5].score;
    // A new entry goes in last; with a score equal to rank 3's it stays
    // below the older record.
    hisc_table[99].score = hisc_table[2].score;
    std::snprintf(hisc_table[99].name, sizeof hisc_table[99].name, "new");
    hisc_save();
    EXPECT_STREQ(hisc_table[2].name, "r2");
    EXPECT_STREQ(hisc_table[3].name, "new");
    EXPECT_STREQ(hisc_table[6].name, "r5");
    EXPECT_STREQ(hisc_table[7].name, "r6");
    for (int i = 0; i + 1 < HISC_COUNT; ++i) EXPECT_GE(hisc_table[i].score, hisc_table[i + 1].score) << i;
}

TEST_F(Scores, PutTextCutsLongTextsAndPadsShortOnesWithRandomBytes) {
    char field[31];
    std::memset(field, 0x77, sizeof field);
    // The size includes the terminator, so 31 bytes hold at most 30 characters.
    hisc_put_text(field, std::string(40, 'L').c_str(), 31);
    EXPECT_EQ(std::string(field), std::string(30, 'L'));

    std::string exact(31, 'E');  // size characters: cut as well
    hisc_put_text(field, exact.c_str(), 31);
    EXPECT_EQ(std::string(field), std::string(30, 'E'));

    // Seeded right before the call, since any draw in between would shift the expected bytes. The
    // name and its terminator take bytes 0 to 5, which leaves 25 bytes of noise.
    random_seed(4321);
    hisc_put_text(field, "Alice", 31);
    EXPECT_STREQ(field, "Alice");
    // Behind the name: the low bytes of the game's generator from that seed.
    const uint8_t noise[25] = {66, 62, 66, 220, 127, 93, 237, 177, 19, 10, 241, 52, 69,
                               52, 69, 29, 40, 90, 15, 216, 51, 222, 97, 112, 36};
    for (int i = 6; i < 31; ++i) EXPECT_EQ(static_cast<uint8_t>(field[i]), noise[i - 6]) << i;
}

TEST_F(Scores, LoadCleansTheTexts) {
    hisc_init();
    HiscRecord& r = hisc_table[0];
    // The literal is split because a hex escape takes in every hex digit that follows, and B and C
    // are hex digits. Six bytes are copied: five characters and the terminator.
    std::memcpy(r.name, "A\xC8" "B\x01" "C", 6);  // byte 200 and a control character
    std::memset(r.extra, 'x', sizeof r.extra);     // no terminator at all
    std::memset(r.reserved, 'y', sizeof r.reserved);
    std::snprintf(r.user, sizeof r.user, "u\tv");
    // The highest score in the table keeps this record in slot 0 when hisc_save sorts.
    r.score = 99999;
    hisc_save();
    hisc_load();
    // Byte 200 turns into 0x7F and the control character into a space; the tab in the user field
    // becomes a space as well.
    EXPECT_STREQ(hisc_table[0].name, "A\x7F" "B C");
    EXPECT_EQ(std::strlen(hisc_table[0].extra), 50u);
    EXPECT_EQ(std::strlen(hisc_table[0].reserved), 76u);
    EXPECT_STREQ(hisc_table[0].user, "u v");
}

TEST_F(Scores, UserIdentityTakesTheFirstVariableSet) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        const char* expect;
    } cases[] = {
        {{}, "<No ID>"},
        {{{"NETID", "net"}}, "net"},
        {{{"UID", "501"}, {"NETID", "net"}}, "501"},
        {{{"USER", "bob"}, {"USERID", "bob2"}}, "bob"},
        {{{"MAIL_NAME", "mail"}, {"USER", "bob"}}, "mail"},
    };
    for (const Case& c : cases) {
        // Cleared for every case, or a variable from the case before could win. The identity has
        // to be worked out anew on each call.
        for (const char* v : {"MAIL_NAME", "USER", "USERID", "UID", "NETID"}) pc::dos_setenv(v, nullptr);
        for (auto& [k, v] : c.env) pc::dos_setenv(k, v);
        EXPECT_STREQ(hisc_user_id(), c.expect);
    }
}

TEST_F(Scores, UnwritableFileSavesNothingAndKeepsTheTable) {
    // The directory does not exist, so the save fails, yet the default table must still be usable
    // in memory.
    hisc_filename = "missing-dir/kestrion.dat";
    hisc_init();
    EXPECT_EQ(hisc_table[0].score, 5000u);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

// A score file that is there but cannot be read is never replaced: the
// table in memory (the defaults at start) is used and saved nowhere, a later
// load keeps it, and the debug log says why.
TEST_F(Scores, AFileThatCouldNotBeReadIsNeverReplaced) {
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const std::vector<uint8_t> players_scores = bytes_of("a player's 100 scores");
    write_bytes("kestrion.dat", players_scores);
    ASSERT_EQ(chmod("kestrion.dat", unreadable_mode()), 0);
    EXPECT_TRUE(as_other_user([] {
        pc::dos_setenv("_DEBUG", "5");
        dbg_reset_state();
        hisc_init();
        bool ok = hisc_table[0].score == 5000 && hisc_table[99].score == 500;
        hisc_table[0].score = 77777;
        hisc_games_played = 3;
        hisc_save();
        hisc_load();  // still unreadable: the table in memory stays
        return ok && hisc_table[0].score == 77777 && hisc_games_played == 3;
    }));
    struct stat st {};
    ASSERT_EQ(stat("kestrion.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, unreadable_mode());
    ASSERT_EQ(chmod("kestrion.dat", readable_again_mode()), 0);
    EXPECT_EQ(read_bytes("kestrion.dat"), players_scores);
    const std::vector<uint8_t> log = read_bytes("debug.out");
    EXPECT_NE(std::string(log.begin(), log.end()).find("kestrion.dat: cannot be read"), std::string::npos);
    EXPECT_EQ(listing(), (std::vector<std::string>{"debug.out", "kestrion.dat"}));
}

TEST_F(Scores, AReadErrorKeepsTheTableInMemory) {
    // Reading this file fails with an I/O error.
    ASSERT_EQ(symlink("/proc/self/mem", "broken.dat"), 0);
    hisc_init();
    hisc_table[0].score = 4242;
    hisc_filename = "broken.dat";
    hisc_load();
    EXPECT_EQ(hisc_table[0].score, 4242u);
    hisc_save();
    struct stat st {};
    ASSERT_EQ(lstat("broken.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(listing(), (std::vector<std::string>{"broken.dat", "kestrion.dat", "kestrion.dat.lock"}));
}

TEST_F(Scores, NoMemoryForTheTableAborts) {
    pc::Config tiny;
    // The table needs 100 x 200 = 20000 bytes, so a heap of 1000 cannot hold it.
    tiny.heap_bytes = 1000;
    start_machine(tiny);
    // The abort message goes to DOS standard output; send it to stderr, where
    // the death test looks.
    EXPECT_EXIT(
        {
            pc::set_stdout_sink([](const char* d, size_t n) { fwrite(d, 1, n, stderr); });
            hisc_init();
        },
        ::testing::ExitedWithCode(10), "hiscs");
}

// A save killed at any moment leaves the old file or the new one, never a
// damaged or missing one.
TEST_F(Scores, KillDuringSaveLeavesOldOrNewFile) {
    hisc_init();
    // Two tables that the saver alternates between; the file must always
    // decode to one of them.
    auto image_of = [](uint32_t games) {
        std::vector<uint8_t> img = kSigNew;
        for (int i = 0; i < HISC_COUNT; ++i) {
            HiscRecord r{};
            r.score = games * 1000u + static_cast<uint32_t>(HISC_COUNT - i);
            r.wave = 1;
            hisc_scramble(&r);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
            img.insert(img.end(), p, p + kRec);
        }
        append(img, u32(games));
        append(img, u32(games));
        return img;
    };
    const std::vector<uint8_t> a = image_of(1), b = image_of(2);
    auto fill = [](uint32_t games) {
        for (int i = 0; i < HISC_COUNT; ++i) {
            std::memset(&hisc_table[i], 0, kRec);
            hisc_table[i].score = games * 1000u + static_cast<uint32_t>(HISC_COUNT - i);
            hisc_table[i].wave = 1;
        }
        hisc_games_played = games;
    };
    fill(1);
    hisc_save();
    ASSERT_EQ(read_bytes("kestrion.dat"), a);

    for (int round = 0; round < 60; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (uint32_t n = 0;; ++n) {
                fill(2 - (n & 1));
                hisc_save();
            }
        }
        // Let it get a varying distance into its saves.
        usleep(static_cast<useconds_t>(200 + (round * 397) % 5000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::vector<uint8_t> now = read_bytes("kestrion.dat");
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
    // Whatever the kills left beside the file, the next save takes away; the
    // lock file stays, and the lock of a killed saver went with it.
    hisc_save();
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.dat", "kestrion.dat.lock"}));
}

}  // namespace

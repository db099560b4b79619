// The Hall Of Fame: a game counted and its entrant's name taken into the
// table, the fallback names, the browse keys, and the printer listing.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../common/files_fixture.h"
#include "host/headless/headless.h"
#include "pc/dos.h"
#include "pc/testing.h"
#include "scores/hisc.h"
#include "scores/hof.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "world/random.h"

using namespace files_test;

namespace {

const char* const kFallbacks[12] = {
    "No name given!",        "Anonymous",           "Anonymous - Hahah!",      "My Very Own High Score",
    "Woo hoo!",              "This game is FUN!",   "Register good shareware", "Isn't that SPEEECIAL?",
    "Don't have a cow man.", "Caffeine is my friend", "Milo V. Tarrant",       "ZAM + QNO",
};

class HallOfFame : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        play("");
    }
    void TearDown() override {
        kbd_release();
        hisc_reset_state();
        hof_reset_state();
        pc::start(pc::Config{}, nullptr);
        host_.reset();
        InTempDir::TearDown();
    }
    // A fresh machine on the headless host whose script types the keys
    // (after the screens have thrown away what was waiting), with the score
    // table read from the directory and the screens' state as at start.
    void play(const std::string& script) {
        kbd_release();
        hisc_reset_state();
        const std::string path = dir + "/keys.txt";
        std::ofstream(path) << "wait 300ms\n" << script << "\n";
        host::Options options;
        options.headless = true;
        options.script = path;
        options.out = dir;
        options.seconds = 3600;
        auto next = std::make_unique<host::HeadlessHost>();
        std::string error;
        ASSERT_TRUE(next->open(options, error)) << error;
        pc::Config config;
        pc::start(config, next.get());
        host_ = std::move(next);
        for (const char* v : {"MAIL_NAME", "USERID", "UID", "NETID", "ZAM"}) pc::dos_setenv(v, nullptr);
        pc::dos_setenv("USER", "tester");
        pc::set_close_handler([] {});
        kbd_reset_state();
        tick_reset_state();
        joy_reset_state();
        hof_reset_state();
        hisc_title = "*** Kestrion Hall Of Fame ***";
        hisc_first_score = 5000;
        hisc_decrement = 1000;
        hisc_minimum = 500;
        hisc_filename = "kestrion.dat";
        REGS r{};
        r.x.ax = 0x0013;
        int86(0x10, &r, &r);
        hisc_init();
        random_seed(1234);
    }
    // Each key name pressed on its own, 100 ms apart.
    static std::string presses(std::initializer_list<const char*> names) {
        std::string script;
        for (const char* n : names) script += std::string("key ") + n + "\nwait 100ms\n";
        return script;
    }
    // A table whose scores fall by 10 from 10000, saved.
    static void falling_table() {
        for (int i = 0; i < HISC_COUNT; ++i) {
            hisc_table[i].score = uint32_t(10000 - 10 * i);
            hisc_put_text(hisc_table[i].name, "", sizeof hisc_table[i].name);
        }
        hisc_save();
    }
    static HiscRecord stored(int rank) {
        hisc_load();
        return hisc_table[rank - 1];
    }
    static std::string text_of(const std::string& path) {
        const auto b = read_bytes(path);
        return std::string(b.begin(), b.end());
    }
    std::unique_ptr<host::HeadlessHost> host_;
};

TEST_F(HallOfFame, AGameIsCountedAndItsNameTakenAtItsRank) {
    struct Case {
        uint32_t last;
        int rank;  // 0: does not enter
        uint32_t stored;
    } cases[] = {{9010, 0, 0}, {9011, 100, 9011}, {9995, 2, 9995}, {10001, 1, 10001}, {123456789, 1, 99999999}};
    for (const Case& c : cases) {
        play(c.rank ? "type  Bob o'Brien\nkey enter" : "");
        const uint32_t games = hisc_games_played + 1;
        falling_table();
        hisc_last_score = c.last;
        hisc_last_wave = 7;
        hall_of_fame('2');
        EXPECT_EQ(stored(1).score, c.rank == 1 ? c.stored : 10000u) << c.last;
        EXPECT_EQ(hisc_games_played, games);
        EXPECT_EQ(hisc_last_score, std::min(c.last, 99999999u));
        if (!c.rank) continue;
        const HiscRecord r = stored(c.rank);
        EXPECT_STREQ(r.name, "Bob o'Brien") << c.last;  // leading blank removed
        EXPECT_EQ(r.score, c.stored);
        EXPECT_EQ(r.wave, 7);
        EXPECT_STREQ(r.user, "tester");
        EXPECT_STREQ(r.extra, "");
        EXPECT_EQ(r.time, uint32_t(dos_time()));
    }
}

TEST_F(HallOfFame, EscOrBlanksGiveAFallbackNameNotAlreadyNearTheTop) {
    struct Case {
        int taken;  // fallback names already among the first 18 records
        const char* typed;
    } cases[] = {{0, "key esc"}, {11, "key esc"}, {11, "type    \nkey enter"}, {12, "type b\nkey esc"}};
    for (const Case& c : cases) {
        play(c.typed);
        falling_table();
        for (int i = 0; i < c.taken; ++i) hisc_put_text(hisc_table[i].name, kFallbacks[i], 31);
        hisc_save();
        hisc_last_score = 20000;
        hall_of_fame('2');
        const std::string name = stored(1).name;
        bool known = false;
        for (const char* f : kFallbacks) known |= name == f;
        EXPECT_TRUE(known) << name;
        // With one name left free it is the one taken.
        if (c.taken == 11) {
            EXPECT_EQ(name, kFallbacks[11]) << c.typed;
        }
    }
}

TEST_F(HallOfFame, StickButtonsAnswerTheNameFieldAndTheTable) {
    struct Case {
        const char* script;
        bool fallback;  // button 2 is Esc: a fallback name; button 1 is Enter
    } cases[] = {
        {"type Al\nwait 200ms\njoybutton 1 down\nwait 100ms\njoybutton 1 up\nwait 500ms\n"
         "joybutton 1 down\nwait 100ms\njoybutton 1 up", false},
        {"type Al\nwait 200ms\njoybutton 2 down\nwait 100ms\njoybutton 2 up\nwait 500ms\n"
         "joybutton 2 down\nwait 100ms\njoybutton 2 up", true},
    };
    for (const Case& c : cases) {
        play(c.script);
        joy_init();
        joy_enabled = 1;
        falling_table();
        hisc_last_score = 20000;
        hall_of_fame('2');
        const std::string name = stored(1).name;
        if (c.fallback) {
            EXPECT_NE(std::find(std::begin(kFallbacks), std::end(kFallbacks), name), std::end(kFallbacks)) << name;
        } else {
            EXPECT_EQ(name, "Al");
        }
        // The second release leaves the table.
        hall_of_fame('(');
        EXPECT_EQ(hof_scroll_offset(), 0);
    }
}

TEST_F(HallOfFame, BrowseKeysScrollTheTable) {
    struct Case {
        std::string keys;  // the last key leaves
        int16_t offset;
    } cases[] = {
        {presses({"down", "down", "esc"}), 2},
        {presses({"down", "up", "up", "esc"}), 0},
        {presses({"end", "down", "esc"}), 82},
        {presses({"end", "pgup", "esc"}), 65},
        {presses({"pgdn", "pgdn", "pgdn", "pgdn", "pgdn", "pgdn", "x"}), 82},
        {presses({"pgdn", "home", "pgup", "enter"}), 0},
        {presses({"pgdn", "t", "w", "end", "space"}), 82},
        // Operator keys without operator mode leave like any other key.
        {presses({"down", "i", "down", "esc"}), 1},
        {"key down\nwait 100ms\ndown ctrl\nkey l\nup ctrl\nwait 100ms\nkey down\nwait 100ms\nkey esc\n", 1},
    };
    for (const Case& c : cases) {
        play(c.keys);
        hall_of_fame('(');
        EXPECT_EQ(hof_scroll_offset(), c.offset) << c.keys;
    }
    EXPECT_FALSE(std::filesystem::exists("kestrion.prn"));
}

TEST_F(HallOfFame, OperatorPrintsTheListingAndStaysInTheTable) {
    play("down ctrl\nkey t\nwait 100ms\nkey l\nup ctrl\nwait 100ms\nkey down\nwait 100ms\nkey esc");
    pc::dos_setenv("ZAM", "1");
    hall_of_fame('(');
    EXPECT_EQ(hof_scroll_offset(), 1);
    const std::string prn = text_of("kestrion.prn");
    EXPECT_EQ(prn.rfind("High score listing from file:  kestrion.dat\n\r\n\r", 0), 0u);
}

TEST_F(HallOfFame, PrinterListingLineByLine) {
    falling_table();
    hisc_put_text(hisc_table[0].name, "A rather long name that goes on and on", 31);
    hisc_put_text(hisc_table[0].extra, "extra text", 51);
    hisc_table[0].wave = 12;
    hisc_table[0].time = 946728000 + 3600 * 24 * 40 + 3661;  // 2000-02-10 13:01:01
    hisc_save();
    hall_of_fame('P');
    hall_of_fame('Q');
    const std::string prn = text_of("kestrion.prn");
    const std::string heading = "\n\rNo.   Score         Name/Description         Wave       Date/Time     ";
    const std::string rule = "\n\r==== ======= ============================== ====== ===================";
    const std::string first =
        "\n\r 1:    10000 A rather long name that goes o    12  02/10/00 - 13:01:01";
    const std::string plain = "High score listing from file:  kestrion.dat\n\r\n\rPrintout dated:  01/01/00\n\r" +
                              heading + rule + first;
    EXPECT_EQ(prn.substr(0, plain.size()), plain);
    EXPECT_NE(prn.find("\n\r99:     9020                                    1  01/01/00 - 12:00:00"), std::string::npos);
    EXPECT_NE(prn.find("\n\r100:     9010 "), std::string::npos);
    const std::string end = "\n\r\n\r**** End Of High Score List.\n\r";
    const size_t plain_end = prn.find(end);
    ASSERT_NE(plain_end, std::string::npos);
    const std::string extended = prn.substr(plain_end + end.size());
    const std::string want = std::string("\x0F\x1B\x30") + "[Extra] High score listing from file:  kestrion.dat\n\r\n\r" +
                             "Printout dated:  01/01/00\n\r" + heading + "  Extra Information" + rule +
                             " ==========================" + first + " extra text";
    EXPECT_EQ(extended.substr(0, want.size()), want);
    EXPECT_EQ(extended.substr(extended.size() - end.size()), end);
    EXPECT_EQ(std::count(prn.begin(), prn.end(), ':') , 2 * (2 + 100 * 3));
}

TEST_F(HallOfFame, OtherCommandsDoNothing) {
    for (int c : {int('A'), int('1'), 0, int('p')}) hall_of_fame(int16_t(c));
    EXPECT_EQ(hisc_games_played, 0u);
    EXPECT_FALSE(std::filesystem::exists("kestrion.prn"));
}

}  // namespace

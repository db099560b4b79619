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
#include "vgaprn/font.h"
#include "vgaprn/text.h"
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

// A stick button let go before a screen came up (say, fire held as the game
// ended and released during "GAME OVER") answers nothing on that screen:
// the quarters notice, the name field and the table wait for the player.
TEST_F(HallOfFame, AButtonLetGoBeforeTheScreenAnswersNothing) {
    struct Case {
        uint32_t games;  // before this game
        const char* script;
    } cases[] = {
        {10, "type Al\nkey enter\nwait 200ms\nkey down\nwait 100ms\nkey esc"},
        // The notice takes B (typed after it has thrown away the waiting keys).
        {39, "wait 1500ms\ntype B\nwait 500ms\ntype Al\nkey enter\nwait 200ms\nkey down\nwait 100ms\nkey esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.games);
        play(c.script);
        joy_init();
        joy_enabled = 1;
        hisc_games_played = c.games;
        falling_table();
        // Button 1 held at the last reading, up by now.
        pc::joy_input(0, 0, 1);
        joy_read();
        pc::joy_input(0, 0, 0);
        hisc_last_score = 20000;
        hall_of_fame('2');
        EXPECT_STREQ(stored(1).name, "Al");
        pc::joy_input(0, 0, 1);
        joy_read();
        pc::joy_input(0, 0, 0);
        hall_of_fame('(');
        EXPECT_EQ(hof_scroll_offset(), 1);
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

// The screen as the browse loop last showed it, taken by a poll hook while
// the loop waits for a key (while the heading and the prompt on the last row
// are both up: clearing the screen runs the hooks too).
uint8_t g_seen[64000];
bool g_taking = false;
void take_screen() {
    const uint8_t* screen = video_memory(0xA000);
    if (!screen || !g_taking) return;
    bool prompt = false, heading = false;
    for (int i = 192 * 320; i < 64000 && !prompt; ++i) prompt = screen[i] == 12;
    for (int i = 8 * 320; i < 16 * 320 && !heading; ++i) heading = screen[i] == 12;
    if (prompt && heading) std::memcpy(g_seen, screen, sizeof g_seen);
}

// Whether grid row `row` of the screen taken matches `draw` done on a clear
// screen, over the pixel columns [x0, x1).
template <typename Draw>
bool row_matches(int row, Draw draw, int x0 = 0, int x1 = 320, const uint8_t* seen = g_seen) {
    uint8_t* screen = video_memory(0xA000);
    std::memset(screen, 0, 64000);
    vgaprn_push();
    vgaprn_opaque = 1;
    vgaprn_bg = 0;
    draw();
    vgaprn_pop();
    int bad = 0;
    for (int y = (row - 1) * 8; y < row * 8; ++y)
        for (int x = x0; x < x1; ++x) bad += screen[y * 320 + x] != seen[y * 320 + x];
    return bad == 0;
}

void cell_text(int16_t column, int16_t row, int16_t colour, const char* text) {
    vgaprn_gotoxy(column, row);
    vgaprn_fg = colour;
    vgaprn_puts(text);
}

TEST_F(HallOfFame, TableRowsShowRankScoreNameWaveAndDate) {
    struct Case {
        const char* keys;
        int row;           // grid row compared
        const char* rank;  // what each column of it holds
        uint32_t score;
        const char* name;
        const char* when;
        bool operator_mode = false;  // ZAM=1
    } cases[] = {
        // Rank 100 at the foot of the last page shows no point; 99 does.
        {"end", 21, "100", 9010, "                         /   1", "01/01/00"},
        {"end", 20, "99.", 9020, "                         /   1", "01/01/00"},
        // A name of 28 characters keeps 25 of them before the wave.
        {"home", 4, " 1.", 10000, "Twenty-eight characters!!/  12", "02/10/00"},
        // Without the wave column the whole name; the time instead of the date.
        {"w\nwait 100ms\nkey t", 4, " 1.", 10000, "Twenty-eight characters!!!!!  ", "13:01:01"},
        // The operator's identity column: the user over the start of the name.
        {"i", 4, " 1.", 10000, "tester-eight characters!!/  12", "02/10/00", true},
    };
    for (const Case& c : cases) {
        play(std::string("key ") + c.keys + "\nwait 200ms\nkey esc");
        if (c.operator_mode) pc::dos_setenv("ZAM", "1");
        hisc_title = nullptr;
        falling_table();
        hisc_put_text(hisc_table[0].name, "Twenty-eight characters!!!!!", 31);
        hisc_put_text(hisc_table[0].user, "tester", 31);
        hisc_table[0].wave = 12;
        hisc_table[0].time = 946728000 + 3600 * 24 * 40 + 3661;  // 2000-02-10 13:01:01
        hisc_save();
        vgaprn_font_builtin();
        kbd_hook_add(take_screen);
        g_taking = true;
        hall_of_fame('(');
        g_taking = false;
        SCOPED_TRACE(c.keys);
        EXPECT_TRUE(row_matches(c.row, [&] {
            cell_text(1, int16_t(c.row), 10, c.rank);
            char score[16];
            std::snprintf(score, sizeof score, "%8lu ", static_cast<unsigned long>(c.score));
            vgaprn_fg = 14;
            vgaprn_puts(score);
            vgaprn_fg = 11;
            vgaprn_puts(c.name);
            cell_text(45, int16_t(c.row), 14, c.when);
        })) << "row " << c.row;
        // Without a title the heading starts at column 17.
        EXPECT_TRUE(row_matches(2, [] { cell_text(17, 2, 12, "*** Hall Of Fame ***"); }));
    }
}

TEST_F(HallOfFame, FootShowsTheLastScoreItsLowestRankAndTheAverage) {
    struct Case {
        uint32_t last;
        const char* line;  // row 23 from column 1, null: none
    } cases[] = {
        {9020, "Last Score:     9020 [Ranked #99]"},  // records 98 and 99 both hold it
        {9025, "Last Score:     9025"},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        play("key esc");
        falling_table();
        hisc_table[97].score = 9020;
        hisc_save();
        vgaprn_font_builtin();
        kbd_hook_add(take_screen);
        g_taking = true;
        hisc_last_score = c.last;
        hall_of_fame('(');
        g_taking = false;
        char avg[16];
        std::snprintf(avg, sizeof avg, "[Avg:%8lu]", static_cast<unsigned long>((950500 - 10) / 100));
        EXPECT_TRUE(row_matches(23, [&] {
            if (c.line) cell_text(1, 23, 13, c.line);
            cell_text(40, 23, 8, avg);
        }));
        for (int row : {22, 24})
            EXPECT_TRUE(row_matches(row, [&] { cell_text(1, int16_t(row), 7, std::string(53, '=').c_str()); }))
                << "rule on row " << row;
        EXPECT_TRUE(row_matches(25, [] { cell_text(1, 25, 12, "Scroll up/down or press any key to continue..."); },
                                0, 46 * 6));
    }
}

// The quarters notice and the congratulation screen as they wait for the
// player, each taken by a poll hook while its heading and its last line are
// both up (clearing or restoring the screen runs the hooks too): the
// notice's heading in colour 12 on row 8 and its prompt in colour 11 on row
// 20; the heading on row 2 and the name field, on colour 8, on row 14.
uint8_t g_quarters[64000], g_congrats[64000];
bool colour_in_row(const uint8_t* screen, int row, uint8_t colour) {
    for (int i = (row - 1) * 8 * 320; i < row * 8 * 320; ++i)
        if (screen[i] == colour) return true;
    return false;
}
void take_entry_screens() {
    const uint8_t* screen = video_memory(0xA000);
    if (!screen || !g_taking) return;
    if (colour_in_row(screen, 8, 12) && colour_in_row(screen, 20, 11))
        std::memcpy(g_quarters, screen, sizeof g_quarters);
    if (colour_in_row(screen, 2, 12) && colour_in_row(screen, 14, 8))
        std::memcpy(g_congrats, screen, sizeof g_congrats);
}

TEST_F(HallOfFame, QuartersNoticeAndCongratulationShowTheirCounts) {
    struct Case {
        uint32_t games;        // counted before this game
        uint32_t last;         // its score
        const char* quarters;  // the notice's dollars line, null: no notice
        const char* total;     // the congratulation's games total, null: none
        int rank;
        int draw;              // the draw of random(6) for a new top score
        const char* top;       // the old top scorer's name
        const char* message;   // row 7 for a new top score
    } cases[] = {
        {39, 20000, "You have now saved $10.00 in", "Total of 40 games played which equals $10.00 saved.", 1, 0, "Zed",
         "Can you beat that score again?"},
        {79, 9995, "You have now saved $20.00 in", "Total of 80 games played which equals $20.00 saved.", 2, 0, "Zed",
         nullptr},
        {19, 9995, nullptr, "Total of 20 games played which equals $5.00 saved.", 2, 0, "Zed", nullptr},
        {4, 20000, nullptr, nullptr, 1, 1, "Zed", "New top scorer on the charts!"},
        {5, 20000, nullptr, nullptr, 1, 5, "Zed", "'Zed' is beaten!"},
        {6, 20000, nullptr, nullptr, 1, 2, "", "The old top scorer falls at last!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.games);
        // The notice waits a second and throws away what was typed before.
        play("wait 1500ms\nkey space\nwait 500ms\ntype Ann\nkey enter");
        hisc_games_played = c.games;
        falling_table();
        hisc_put_text(hisc_table[0].name, c.top, 31);
        hisc_save();
        vgaprn_font_builtin();
        std::memset(g_quarters, 0, sizeof g_quarters);
        std::memset(g_congrats, 0, sizeof g_congrats);
        kbd_hook_add(take_entry_screens);
        // The message is the game's first draw after the seed.
        uint16_t seed = 1;
        for (;; ++seed) {
            random_seed(seed);
            if (random(6) == c.draw) break;
        }
        random_seed(seed);
        g_taking = true;
        hisc_last_score = c.last;
        hall_of_fame('2');
        g_taking = false;
        EXPECT_EQ(hisc_games_played, c.games + 1);
        EXPECT_STREQ(stored(c.rank).name, "Ann");
        if (c.quarters) {
            EXPECT_TRUE(row_matches(8, [] { cell_text(10, 8, 12, "*** HEY!!!  Guess what??? ***"); }, 0, 320,
                                    g_quarters));
            EXPECT_TRUE(row_matches(12, [&] { cell_text(10, 12, 15, c.quarters); }, 0, 320, g_quarters));
            // The pointer waits in the middle of the screen, over this row.
            EXPECT_TRUE(row_matches(13, [] { cell_text(10, 13, 15, "quarters by playing this game!"); }, 0, 150,
                                    g_quarters));
            EXPECT_TRUE(row_matches(20, [] { cell_text(10, 20, 11, "Press any key..."); }, 0, 150, g_quarters));
        } else {
            EXPECT_FALSE(colour_in_row(g_quarters, 20, 11));
        }
        const std::string score = "Your score of " + std::to_string(c.last) + " ranks #" + std::to_string(c.rank) +
                                  " among the top 100!";
        EXPECT_TRUE(row_matches(2, [] { cell_text(10, 2, 12, "Congratulations!!!"); }, 0, 320, g_congrats));
        EXPECT_TRUE(row_matches(5, [&] { cell_text(4, 5, 11, score.c_str()); }, 0, 320, g_congrats));
        EXPECT_TRUE(row_matches(12, [] { cell_text(8, 12, 10, "Please enter your name:"); }, 0, 320, g_congrats));
        for (int row : {1, 3, 9})
            EXPECT_TRUE(row_matches(row, [&] { cell_text(1, int16_t(row), 7, std::string(53, '=').c_str()); }, 0,
                                    320, g_congrats))
                << "rule on row " << row;
        EXPECT_TRUE(row_matches(7, [&] { if (c.message) cell_text(4, 7, 10, c.message); }, 0, 320, g_congrats));
        if (c.total) {
            EXPECT_TRUE(row_matches(23, [] { cell_text(1, 23, 7, std::string(53, '=').c_str()); }, 0, 320,
                                    g_congrats));
            EXPECT_TRUE(row_matches(24, [&] { cell_text(1, 24, 14, c.total); }, 0, 320, g_congrats));
        } else {
            EXPECT_TRUE(row_matches(23, [] {}, 0, 320, g_congrats));
            EXPECT_TRUE(row_matches(24, [] {}, 0, 320, g_congrats));
        }
    }
}

TEST_F(HallOfFame, OtherCommandsDoNothing) {
    for (int c : {int('A'), int('1'), 0, int('p')}) hall_of_fame(int16_t(c));
    EXPECT_EQ(hisc_games_played, 0u);
    EXPECT_FALSE(std::filesystem::exists("kestrion.prn"));
}

}  // namespace

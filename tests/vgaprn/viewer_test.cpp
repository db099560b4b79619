// The text file viewer on the PC model's text screen: loading, scrolling,
// the missing-file message and the printout.  Keys reach the viewer through
// the real keyboard controller and BIOS; each time the viewer waits for a
// key, the test takes a copy of the text screen and types the next key.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "svcs/kbd.h"
#include "svcs/palette.h"
#include "svcs/tick.h"
#include "vgaprn/viewer.h"

namespace {

using Keys = std::vector<uint8_t>;  // scan-code bytes of one key stroke

const Keys kEsc = {0x01, 0x81}, kEnter = {0x1C, 0x9C}, kSpace = {0x39, 0xB9}, kF1 = {0x3B, 0xBB},
           kF10 = {0x44, 0xC4}, kUp = {0x48, 0xC8}, kDown = {0x50, 0xD0}, kPgUp = {0x49, 0xC9},
           kPgDn = {0x51, 0xD1}, kHome = {0x47, 0xC7}, kEnd = {0x4F, 0xCF}, kLeft = {0x4B, 0xCB},
           kRight = {0x4D, 0xCD}, kCtrlLeft = {0x1D, 0x4B, 0xCB, 0x9D},
           kCtrlRight = {0x1D, 0x4D, 0xCD, 0x9D}, kP = {0x19, 0x99}, kShiftP = {0x2A, 0x19, 0x99, 0xAA},
           kX = {0x2D, 0xAD};

// The text screen as the viewer left it: 25 rows of characters and of
// attributes.
struct Shot {
    std::vector<std::string> text, attr;
    std::string row(int r) const { return text[r - 1]; }  // 1-based
    // The row without its padding.
    std::string trimmed(int r) const {
        std::string s = text[r - 1];
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    uint8_t attribute(int r, int c) const { return static_cast<uint8_t>(attr[r - 1][c - 1]); }
};

Shot take_shot() {
    Shot s;
    const uint8_t* m = video_memory(0xB800);
    for (int r = 0; r < 25; ++r) {
        std::string t, a;
        for (int c = 0; c < 80; ++c) {
            t.push_back(static_cast<char>(m[(r * 80 + c) * 2]));
            a.push_back(static_cast<char>(m[(r * 80 + c) * 2 + 1]));
        }
        s.text.push_back(t);
        s.attr.push_back(a);
    }
    return s;
}

// The script the idle hook plays: one key stroke each time the viewer waits.
std::vector<Keys> g_script;
size_t g_next = 0;
bool g_typed = false;       // the current stroke is on its way
bool g_ran_out = false;     // the viewer waited after the script was over
std::vector<Shot> g_shots;  // the screen at each wait
int g_mode_seen = -1;       // the video mode while the viewer waited

void idle_type() {
    if (g_typed) return;
    g_shots.push_back(take_shot());
    const Keys& k = g_next < g_script.size() ? g_script[g_next] : kEsc;
    if (g_next >= g_script.size()) g_ran_out = true;
    for (uint8_t b : k) pc::key_byte(b);
    g_typed = true;
}

void key_read(int16_t) {
    g_typed = false;
    ++g_next;
}

class Viewer : public files_test::InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        kbd_reset_state();
        tick_reset_state();
        REGS r{};
        r.x.ax = 0x0003;
        int86(0x10, &r, &r);
        filevue_idle = idle_type;
        filevue_idle_key = key_read;
        g_script.clear();
        g_shots.clear();
        g_next = 0;
        g_typed = false;
        g_ran_out = false;
    }
    void TearDown() override {
        filevue_idle = nullptr;
        filevue_idle_key = nullptr;
        filevue_free();
        InTempDir::TearDown();
    }
    static void write(const std::string& name, const std::string& text) {
        files_test::write_bytes(name, files_test::bytes_of(text));
    }
    // Views "view.txt" with these strokes; the screen at every wait is in
    // g_shots, shot i taken before stroke i.
    static void view(const std::vector<Keys>& keys, const char* name = "view.txt") {
        g_script = keys;
        filevue(name);
        EXPECT_FALSE(g_ran_out) << "the viewer was still open after the last key";
        EXPECT_EQ(g_next, keys.size()) << "the viewer left before the last key";
    }
    static std::string numbered(int lines) {
        std::string s;
        for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + "\n";
        return s;
    }
};

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

TEST_F(Viewer, LoadCutsPiecesExpandsTabsAndMeasuresBeforeExpansion) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        uint16_t longest;
    } cases[] = {
        {"tab", "a\tb\n", {"a   b"}, 3},
        {"tab after four", "abcd\tx\n", {"abcd    x"}, 6},
        {"two tabs", "\t\tz\n", {"        z"}, 3},
        {"line ends", "one\r\ntwo\n\nthree", {"one", "two", "", "three"}, 5},
        {"long line", std::string(300, 'q') + "\n", {std::string(255, 'q'), std::string(45, 'q')}, 255},
        {"empty", "", {}, 0},
        {"all tabs", std::string(255, '\t'), {std::string(1020, ' ')}, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("load.txt", c.file);
        filevue_load("load.txt");
        ASSERT_EQ(fv_count, c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(fv_textstrs[i], c.lines[i]) << i;
        EXPECT_EQ(fv_textstrs[fv_count], nullptr);
        EXPECT_EQ(fv_longest, c.longest);
        filevue_free();
    }
    filevue_load("no-such-file.txt");
    EXPECT_EQ(fv_count, 0);
}

TEST_F(Viewer, EmptyFileShowsEndMarksAndTheStatusLine) {
    write("view.txt", "");
    view({kEnd, kPgDn, kEsc});
    ASSERT_EQ(g_shots.size(), 3u);
    const Shot& s = g_shots[0];
    for (int r = 1; r <= 24; ++r) {
        EXPECT_EQ(s.row(r), padded("<<EOF>>")) << r;
        EXPECT_EQ(s.attribute(r, 1), 0x1E);
        EXPECT_EQ(s.attribute(r, 80), 0x1E);
    }
    EXPECT_EQ(s.row(25), padded("Cursor Up/Down, ESC to Exit, P to Print (File: view.txt)"));
    EXPECT_EQ(s.attribute(25, 1), 0x2F);
    EXPECT_EQ(s.attribute(25, 80), 0x2F);
    EXPECT_EQ(g_shots[2].row(1), padded("<<EOF>>"));
}

TEST_F(Viewer, VerticalKeysMoveTheTopWithinTheFile) {
    // 30 lines and 24 body rows: the last top is 6.
    write("view.txt", numbered(30));
    view({kUp, kDown, kEnd, kDown, kPgUp, kPgDn, kUp, kHome, kPgUp, kEsc});
    const int tops[] = {0, 0, 1, 6, 6, 0, 6, 5, 0, 0};
    ASSERT_EQ(g_shots.size(), std::size(tops));
    for (size_t i = 0; i < g_shots.size(); ++i) {
        EXPECT_EQ(g_shots[i].trimmed(1), "line " + std::to_string(tops[i] + 1)) << "shot " << i;
    }
    // At the last top the last line is on the last body row.
    EXPECT_EQ(g_shots[3].trimmed(24), "line 30");
}

TEST_F(Viewer, AShortFileStaysAtTheTop) {
    write("view.txt", numbered(3));
    view({kEnd, kPgDn, kDown, kEsc});
    for (const Shot& s : g_shots) {
        EXPECT_EQ(s.trimmed(1), "line 1");
        EXPECT_EQ(s.trimmed(3), "line 3");
        EXPECT_EQ(s.trimmed(4), "<<EOF>>");
    }
}

TEST_F(Viewer, HorizontalKeysStayWithinTheLongestLine) {
    // 100 columns: the offset runs from 0 to 20; Down moves the top to "short".
    std::string wide;
    for (int i = 0; i < 10; ++i) wide += std::string(1, static_cast<char>('0' + i)) + "bcdefghij";
    write("view.txt", wide + "\nshort\n" + numbered(30));
    view({kLeft, kRight, kCtrlRight, kRight, kCtrlLeft, kCtrlRight, kDown, kHome, kHome, kEsc});
    const int offsets[] = {0, 0, 1, 20, 20, 0, 20, 20, 0, 0};
    const int tops[] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
    ASSERT_EQ(g_shots.size(), std::size(offsets));
    for (size_t i = 0; i < g_shots.size(); ++i) {
        const Shot& s = g_shots[i];
        int top = tops[i], off = offsets[i];
        std::string first = top == 0 ? wide : "short";
        std::string shown = static_cast<int>(first.size()) > off ? first.substr(off, 80) : "";
        EXPECT_EQ(s.row(1), padded(shown)) << "shot " << i;
    }
    // A line shorter than the offset shows as an empty row.
    EXPECT_EQ(g_shots[3].trimmed(2), "");
}

TEST_F(Viewer, ShortLinesLeaveNothingToScrollSideways) {
    write("view.txt", "abc\ndef\n");
    view({kRight, kCtrlRight, kEsc});
    for (const Shot& s : g_shots) EXPECT_EQ(s.trimmed(1), "abc");
}

TEST_F(Viewer, EachLeavingKeyEndsTheView) {
    write("view.txt", numbered(2));
    for (const Keys& k : {kEnter, kEsc, kSpace, kF1, kF10}) {
        g_shots.clear();
        g_next = 0;
        view({kX, k});
        EXPECT_EQ(g_shots.size(), 2u);
    }
}

TEST_F(Viewer, PrintsHeaderLinesAndFormFeedOnlyWhenConfirmed) {
    write("view.txt", "first\n\ttabbed\n\nlast");
    // Esc cancels, a stray key is ignored, Enter prints; then P twice prints
    // again.
    view({kP, kX, kEsc, kP, kEnter, kShiftP, kP, kEsc});
    const std::string one = "*** filevue printout ***\n\rfirst\n\r    tabbed\n\r\n\rlast\n\r\f";
    EXPECT_EQ(files_test::read_bytes(dir + "/kestrion.prn"), files_test::bytes_of(one + one));

    // The prompt: four rows of 40 columns in white on red at column 21.
    const Shot& prompt = g_shots[1];
    EXPECT_EQ(prompt.row(11).substr(20, 40), "   Ready printer and press [Enter],     ");
    EXPECT_EQ(prompt.row(12).substr(20, 40), "   or Press [Esc] to cancel Print.      ");
    EXPECT_EQ(prompt.row(10).substr(20, 40), std::string(40, ' '));
    for (int r = 10; r <= 13; ++r) {
        EXPECT_EQ(prompt.attribute(r, 21), 0x4F);
        EXPECT_EQ(prompt.attribute(r, 60), 0x4F);
        EXPECT_EQ(prompt.attribute(r, 61), 0x1E);
    }
    // After the prompt the view is drawn again.
    EXPECT_EQ(g_shots[3].row(11), padded("<<EOF>>"));
    EXPECT_EQ(g_shots[3].attribute(11, 21), 0x1E);
}

TEST_F(Viewer, MissingFileIsReportedInRedUntilAKey) {
    view({kX}, "absent.txt");
    ASSERT_EQ(g_shots.size(), 1u);
    const Shot& s = g_shots[0];
    EXPECT_EQ(s.trimmed(1), "filevue: file 'absent.txt' not found");
    EXPECT_EQ(s.trimmed(2), "Press any key...");
    EXPECT_EQ(s.attribute(1, 1), 0x4E);
    EXPECT_EQ(s.attribute(2, 16), 0x4E);
    EXPECT_EQ(s.trimmed(3), "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/kestrion.prn"));
}

TEST_F(Viewer, DrawingStopsForAWaitingKeyAndIsFinishedAfterIt) {
    write("view.txt", numbered(30));
    // A key typed before the view opens is waiting after the first row.
    for (uint8_t b : kX) pc::key_byte(b);
    static Shot at_first_key;
    static bool taken;
    taken = false;
    filevue_idle_key = [](int16_t k) {
        if (!taken) at_first_key = take_shot();
        taken = true;
        key_read(k);
    };
    g_typed = true;  // the first stroke is the one typed above
    g_next = 0;
    g_script = {kX, kEsc};
    filevue("view.txt");
    ASSERT_TRUE(taken);
    EXPECT_EQ(at_first_key.trimmed(1), "line 1");
    EXPECT_EQ(at_first_key.trimmed(2), "");
    EXPECT_EQ(at_first_key.trimmed(24), "");
    // The rest of the rows came after the key, though it moved nothing.
    ASSERT_EQ(g_shots.size(), 1u);
    EXPECT_EQ(g_shots[0].trimmed(2), "line 2");
    EXPECT_EQ(g_shots[0].trimmed(24), "line 24");
}

TEST_F(Viewer, ScreenWrapperShowsTextModeAndPutsThePictureBack) {
    write("view.txt", numbered(3));
    REGS r{};
    r.x.ax = 0x0013;
    int86(0x10, &r, &r);
    uint8_t* screen = video_memory(0xA000);
    for (int i = 0; i < 64000; ++i) screen[i] = static_cast<uint8_t>(i * 7 + i / 320);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5) & 63);
    vga_setdac(palette, 256, 0);
    std::vector<uint8_t> before(screen, screen + 64000);

    g_script = {kEsc};
    filevue_idle = [] {
        if (!g_typed) g_mode_seen = pc::video_mode();
        idle_type();
    };
    filevue_screen("view.txt");
    EXPECT_EQ(g_mode_seen, 0x03);
    ASSERT_EQ(g_shots.size(), 1u);
    EXPECT_EQ(g_shots[0].trimmed(1), "line 1");
    EXPECT_EQ(pc::video_mode(), 0x13);
    EXPECT_EQ(std::vector<uint8_t>(video_memory(0xA000), video_memory(0xA000) + 64000), before);
    uint8_t after[768];
    vga_getdac(after, 256, 0);
    EXPECT_TRUE(std::equal(after, after + 768, palette));
}

}  // namespace

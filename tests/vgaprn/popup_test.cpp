// Pop-up boxes: their layout and drawing, the screen put back exactly, three
// open at once and no fourth, the question loop of the confirm-exit dialog
// and the timed message.

#include <cstring>

#include "popup_fixture.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

namespace vgaprn_test {
namespace {

using PopupTest = Popups;

int help_calls = 0;
void count_help() { ++help_calls; }

// The confirm-exit box as the question shows it: 138 x 64 at (91, 68).
TEST_F(PopupTest, ConfirmExitBoxIsDrawnToItsLayout) {
    std::memset(s, 3, 64000);
    popup_help_handler(count_help);
    std::vector<uint8_t> shown;
    feeder.after(100, [&] { shown = screen(); });
    feeder.key(K_N);
    popup_confirm_exit();
    ASSERT_EQ(shown.size(), 64000u);
    auto at = [&](int x, int y) { return shown[y * 320 + x]; };
    // The corners keep the screen, the frame is colour 15, the inside 4.
    for (auto [x, y] : {std::pair{91, 68}, {228, 68}, {91, 131}, {228, 131}}) EXPECT_EQ(at(x, y), 3) << x << "," << y;
    for (auto [x, y] : {std::pair{92, 68}, {227, 68}, {91, 69}, {91, 130}, {228, 100}, {150, 131}})
        EXPECT_EQ(at(x, y), 15) << x << "," << y;
    EXPECT_EQ(at(90, 100), 3);
    EXPECT_EQ(at(229, 100), 3);
    EXPECT_EQ(at(93, 70), 4);
    EXPECT_EQ(at(226, 129), 4);
    // The lines in colour 14 from (97, 76), a row of 8 pixels each.
    std::vector<uint8_t> keep = screen();
    std::memcpy(s, shown.data(), 64000);
    EXPECT_EQ(glyph_at('C', 97, 76, 14, 4), "");
    EXPECT_EQ(glyph_at('?', 97 + 19 * 6, 76, 14, 4), "");
    EXPECT_EQ(glyph_at('(', 97, 84, 14, 4), "");
    EXPECT_EQ(glyph_at(')', 97 + 20 * 6, 84, 14, 4), "");
    EXPECT_EQ(glyph_at('(', 97, 92, 14, 4), "");
    // The buttons, centred under the lines, each framed 3 pixels out.
    EXPECT_EQ(glyph_at('Y', 139, 108, 14, 4), "");
    EXPECT_EQ(glyph_at('s', 151, 108, 14, 4), "");
    // The pointer stands on "No", its tip at the button's centre.
    EXPECT_EQ(px(174, 111), 8);
    EXPECT_EQ(px(175, 112), 15);
    EXPECT_EQ(px(181, 119), 8);
    for (auto [x, y] : {std::pair{137, 105}, {158, 105}, {136, 106}, {159, 117}, {140, 118}, {167, 105}, {183, 110}})
        EXPECT_EQ(px(x, y), 15) << x << "," << y;
    EXPECT_EQ(px(136, 105), 4) << "a button frame has no corners either";
    std::memcpy(s, keep.data(), 64000);
    EXPECT_EQ(help_calls, 0);
    // Closed: the screen is as it was.
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(s[i], 3) << i;
}

TEST_F(PopupTest, ButtonsAreHitInsideTheirFramesAndThePointerStartsOnTheDefault) {
    const int16_t p = popup_open();
    popup_line(p, "Confirm exit to DOS?");
    popup_line(p, "(Use F10 to end game)");
    popup_line(p, "(F1 for Help)");
    const char* const buttons[] = {"Yes", "No"};
    popup_buttons(p, 2, buttons);
    EXPECT_EQ(popup_hit(p, 140, 110), -1) << "no rectangles before the draw";
    EXPECT_EQ(popup_hit(p, 0, 0), -1) << "no rectangles before the draw";
    popup_default(p, 1);
    popup_draw(p);
    struct {
        int16_t x, y, hit;
    } cases[] = {
        {136, 105, 0}, {159, 118, 0}, {160, 110, -1}, {135, 110, -1}, {140, 104, -1},
        {166, 105, 1}, {183, 118, 1}, {184, 118, -1}, {170, 119, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(popup_hit(p, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(glyph_at('N', 169, 108, 14, 1), "") << "on the fill colour of a new pop-up";
    EXPECT_EQ(glyph_at('o', 175, 108, 14, 1), "");
    EXPECT_EQ(popup_hit(7, 140, 110), -1);
    // The pointer at the centre of "No": x in the mouse's 0..639.
    mouse_read();
    EXPECT_EQ(mouse_x, 166 + 183);
    EXPECT_EQ(mouse_y, (105 + 118) / 2);
    popup_close(p);
}

TEST_F(PopupTest, LayoutOfSmallBoxes) {
    struct {
        const char* title;
        const char* line;
        int16_t buttons;  // of "A" and "B"
        int left, top, width, height;
    } cases[] = {
        {nullptr, nullptr, 2, 124, 80, 72, 40},  // at least 12 units wide
        {"Title", "x", 0, 124, 80, 72, 40},
        {nullptr, "abcdefghijklmnopqrstuvwxyz", 0, 76, 88, 168, 24},
        {"T", nullptr, 0, 124, 84, 72, 32},
    };
    for (const auto& c : cases) {
        std::memset(s, 0, 64000);
        const int16_t p = popup_open();
        if (c.title) popup_title(p, c.title);
        if (c.line) popup_line(p, c.line);
        const char* const ab[] = {"A", "B"};
        popup_buttons(p, c.buttons, ab);
        popup_draw(p);
        // The frame runs along the box's edges, short of the corners.
        EXPECT_EQ(px(c.left + 1, c.top), 15) << c.left;
        EXPECT_EQ(px(c.left, c.top), 0) << c.left;
        EXPECT_EQ(px(c.left - 1, c.top + 1), 0) << c.left;
        EXPECT_EQ(px(c.left + c.width - 2, c.top + c.height - 1), 15) << c.width << " x " << c.height;
        EXPECT_EQ(px(c.left + c.width, c.top + c.height - 2), 0) << c.width;
        EXPECT_EQ(px(c.left + c.width - 2, c.top + c.height), 0) << c.height;
        popup_close(p);
    }
}

TEST_F(PopupTest, DrawTwiceDrawsOnceAndNestedBoxesCloseInOrder) {
    pattern(s);
    const std::vector<uint8_t> original = screen();
    uint8_t dac_before[3];
    outportb(0x3C7, 5);
    for (uint8_t& c : dac_before) c = inportb(0x3C9);

    const int16_t a = popup_open();
    popup_line(a, "first");
    popup_draw(a);
    const std::vector<uint8_t> one = screen();
    s[100 * 320 + 160] = 77;  // inside the box
    popup_draw(a);
    EXPECT_EQ(px(160, 100), 77) << "a second draw draws nothing";
    s[100 * 320 + 160] = one[100 * 320 + 160];

    const int16_t b = popup_open();
    popup_title(b, "second");
    popup_line(b, "over the first");
    popup_fill(b, 2);
    popup_draw(b);
    const std::vector<uint8_t> two = screen();
    const int16_t c = popup_open();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    popup_line(c, "the third one, wider than the others");
    popup_draw(c);
    // The palette changes while the third is up; closing puts it back.
    outportb(0x3C8, 5);
    for (int i = 0; i < 3; ++i) outportb(0x3C9, 63);

    popup_close(c);
    EXPECT_EQ(screen(), two);
    popup_close(b);
    EXPECT_EQ(screen(), one);
    popup_close(a);
    EXPECT_EQ(screen(), original);
    outportb(0x3C7, 5);
    for (uint8_t want : dac_before) EXPECT_EQ(inportb(0x3C9), want);
}

TEST_F(PopupTest, TheKeyboardComesBackOnlyIfItWasTaken) {
    for (bool taken : {true, false}) {
        if (taken) kbd_install();
        const int16_t p = popup_open();
        EXPECT_FALSE(kbd_installed()) << "keys are read as characters while a pop-up is open";
        popup_close(p);
        EXPECT_EQ(kbd_installed(), taken);
        kbd_release();
    }
}

TEST_F(PopupTest, FaultsEndTheProgramWithCode105AndAClue) {
    struct {
        std::function<void()> body;
        const char* clue;
    } cases[] = {
        {[] {
             for (int i = 0; i < 4; ++i) popup_open();
         },
         "clue:'popup_open'"},
        {[] { popup_close(0); }, "clue:'popup_close: bad popno'"},
        {[] {
             const int16_t p = popup_open();
             popup_close(p);
             popup_close(p);
         },
         "clue:'popup_close: bad popno'"},
        {[] { popup_close(3); }, "clue:'popup_close: bad popno'"},
    };
    for (const auto& c : cases) {
        const Ended e = in_child(c.body);
        EXPECT_EQ(e.status, 105) << c.clue;
        EXPECT_NE(e.out.find("generic err"), std::string::npos) << e.out;
        EXPECT_NE(e.out.find(c.clue), std::string::npos) << e.out;
    }
}

// What the confirm-exit question does with each answer: "returns" or the
// exit status of the program.
TEST_F(PopupTest, ConfirmExitAnswers) {
    struct Case {
        const char* what;
        std::function<void(Feeder&)> input;
        int status;  // 99: the question returned
        int help;    // calls of the help handler
    } cases[] = {
        {"n", [](Feeder& f) { f.key(K_N); }, 99, 0},
        {"Esc", [](Feeder& f) { f.key(K_ESC); }, 99, 0},
        {"F10", [](Feeder& f) { f.key(K_F10); }, 99, 0},
        {"right click", [](Feeder& f) { f.click(2); }, 99, 0},
        {"y", [](Feeder& f) { f.key(K_Y); }, 0, 0},
        {"other keys wait", [](Feeder& f) {
             f.key(K_A);
             f.key(K_ENTER);
             f.key(K_Y);
         }, 0, 0},
        // The pointer starts on "No": 54 mickeys to the left is "Yes".
        {"click on No", [](Feeder& f) { f.click(); }, 99, 0},
        {"click on Yes", [](Feeder& f) {
             f.move(-54, 0);
             f.click();
         }, 0, 0},
        {"click outside", [](Feeder& f) {
             f.move(-24, 0);
             f.click();
             f.key(K_N);
         }, 99, 0},
        {"F1 then n", [](Feeder& f) {
             f.key(K_F1);
             f.key(K_F1);
             f.key(K_N);
         }, 99, 2},
    };
    for (const Case& c : cases) {
        const Ended e = in_child([&] {
            c.input(feeder);
            popup_help_handler(count_help);
            help_calls = 0;
            popup_confirm_exit();
            _exit(help_calls == c.help ? 99 : 98);
        });
        EXPECT_EQ(e.status, c.status) << c.what;
    }
}

TEST_F(PopupTest, ConfirmExitSilencesTheSpeakerAndLeavesNoKeyBehind) {
    outportb(0x61, static_cast<uint8_t>(inportb(0x61) | 3));
    std::vector<uint8_t> shown;
    feeder.after(100, [&] { shown = screen(); });
    feeder.key(K_N);
    popup_confirm_exit();
    EXPECT_EQ(inportb(0x61) & 3, 0);
    EXPECT_FALSE(kbd_hit());
    // Without a help handler there is no third line: 56 pixels high.
    ASSERT_EQ(shown.size(), 64000u);
    EXPECT_EQ(shown[72 * 320 + 100], 15);   // top edge at y 72
    EXPECT_EQ(shown[127 * 320 + 100], 15);  // bottom edge at y 127
}

TEST_F(PopupTest, TimedMessageStaysItsTicksAndLeavesKeysUnread) {
    pattern(s);
    const std::vector<uint8_t> original = screen();
    feeder.key(K_A, 200);
    std::vector<uint8_t> shown;
    feeder.after(100, [&] { shown = screen(); });
    const uint32_t t0 = tick_now32();
    popup_timed(1, "CHEAT MODE ENABLED", "Extra Ships Added!", "(High score ineligible)", 40);
    const uint32_t t1 = tick_now32();
    EXPECT_GE(t1 - t0, 39u);
    EXPECT_LE(t1 - t0, 41u);
    EXPECT_EQ(screen(), original);
    ASSERT_EQ(shown.size(), 64000u);
    // 25 units wide, 2 + 2 + 2 rows: 150 x 48 at (85, 76), filled with 1.
    EXPECT_EQ(shown[76 * 320 + 86], 15);
    EXPECT_EQ(shown[77 * 320 + 86], 1);
    EXPECT_EQ(shown[123 * 320 + 233], 15);
    std::memcpy(s, shown.data(), 64000);
    EXPECT_EQ(glyph_at('C', 91 + (150 - 12 - 18 * 6) / 2, 84, 12, 1), "");
    EXPECT_EQ(glyph_at('E', 91, 100, 14, 1), "");
    ASSERT_TRUE(kbd_hit());
    EXPECT_EQ(kbd_getkey(), 'a');
}

}  // namespace
}  // namespace vgaprn_test

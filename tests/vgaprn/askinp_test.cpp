// The device question: answered by letter, by a click on a button, by Enter
// or Space on the button under the pointer, cancelled by Esc; a single
// device allowed is only shown for a second.

#include "popup_fixture.h"
#include "svcs/tick.h"
#include "vgaprn/askinp.h"

namespace vgaprn_test {
namespace {

using AskinpTest = Popups;

TEST_F(AskinpTest, AnswersByKeyClickAndPointer) {
    struct Case {
        const char* what;
        int16_t current;
        uint16_t flags;
        std::function<void(Feeder&)> input;
        int16_t answer;
    } cases[] = {
        {"Enter on the default", 2, 0x70, [](Feeder& f) { f.key(K_ENTER); }, 2},
        {"Space on the default", 3, 0x70, [](Feeder& f) { f.key(K_SPACE); }, 3},
        {"current 0 is Keyboard", 0, 0x70, [](Feeder& f) { f.key(K_ENTER); }, 1},
        {"current 7 is Joystick", 7, 0x70, [](Feeder& f) { f.key(K_ENTER); }, 3},
        {"K", 2, 0x70, [](Feeder& f) { f.key(K_K); }, 1},
        {"M", 1, 0x70, [](Feeder& f) { f.key(K_M); }, 2},
        {"J", 1, 0x70, [](Feeder& f) { f.key(K_J); }, 3},
        {"J not allowed", 1, 0x30, [](Feeder& f) {
             f.key(K_J);
             f.key(K_M);
         }, 2},
        {"Esc", 2, 0x70, [](Feeder& f) { f.key(K_ESC); }, -1},
        {"Q", 2, 0x70, [](Feeder& f) { f.key(K_Q); }, -1},
        {"right click cancels", 2, 0x70, [](Feeder& f) { f.click(2); }, -1},
        {"other keys wait", 2, 0x70, [](Feeder& f) {
             f.key(K_A);
             f.key(K_Y);
             f.key(K_ENTER);
         }, 2},
        // The pointer starts on "Mouse"; "Keyboard" and "Joystick" lie
        // 90 mickeys (45 pixels) to either side.
        {"click on Mouse", 2, 0x70, [](Feeder& f) { f.click(); }, 2},
        {"click on Keyboard", 2, 0x70, [](Feeder& f) {
             f.move(-90, 0);
             f.click();
         }, 1},
        {"click on Joystick", 2, 0x70, [](Feeder& f) {
             f.move(90, 0);
             f.click();
         }, 3},
        {"Enter on Joystick", 2, 0x70, [](Feeder& f) {
             f.move(90, 0);
             f.key(K_ENTER);
         }, 3},
        // Off every button: the first choice, not the default.
        {"Enter off the buttons", 3, 0x70, [](Feeder& f) {
             f.move(0, -60);
             f.key(K_ENTER);
         }, 1},
        {"click off the buttons", 3, 0x60, [](Feeder& f) {
             f.move(0, 60);
             f.click();
         }, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        c.input(feeder);
        EXPECT_EQ(askinp(c.current, c.flags), c.answer) << c.what;
    }
}

TEST_F(AskinpTest, TheQuestionBoxAndItsButtons) {
    std::vector<uint8_t> shown;
    feeder.after(100, [&] { shown = screen(); });
    feeder.key(K_ESC);
    EXPECT_EQ(askinp_all(2), -1);
    ASSERT_EQ(shown.size(), 64000u);
    std::memcpy(s, shown.data(), 64000);
    // 27 units wide ("Keyboard  Mouse  Joystick" and the title fit in 25),
    // 1 line + 2 title + 3 buttons + 2 rows high: 162 x 64 at (79, 68),
    // filled with colour 8.
    EXPECT_EQ(px(80, 68), 15);
    EXPECT_EQ(px(79, 68), 0);
    EXPECT_EQ(px(240, 100), 15);
    EXPECT_EQ(px(100, 131), 15);
    EXPECT_EQ(px(82, 70), 8);
    // The title centred in colour 12; the line from the pen; the buttons.
    EXPECT_EQ(glyph_at('P', 85 + (162 - 12 - 19 * 6) / 2, 76, 12, 8), "");
    EXPECT_EQ(glyph_at('(', 85 + 2 * 6, 92, 14, 8), "");
    EXPECT_EQ(glyph_at('K', 85, 108, 14, 8), "");
    EXPECT_EQ(glyph_at('J', 85 + 17 * 6, 108, 14, 8), "");
    // The pointer at the centre of "Mouse": (145 + 177) / 2 across.
    EXPECT_EQ(px(161, 111), 8);
}

TEST_F(AskinpTest, ASingleDeviceIsShownForEighteenTicks) {
    std::vector<uint8_t> shown;
    feeder.after(200, [&] { shown = screen(); });
    const uint32_t t0 = tick_now32();
    EXPECT_EQ(askinp(3, 0x40), 3);
    const uint32_t t1 = tick_now32();
    EXPECT_GE(t1 - t0, 17u);
    EXPECT_LE(t1 - t0, 19u);
    ASSERT_EQ(shown.size(), 64000u);
    std::memcpy(s, shown.data(), 64000);
    // "Joystick" alone: 12 units by 3 rows, filled with 8.
    EXPECT_EQ(glyph_at('J', 130, 96, 14, 8), "");
    EXPECT_EQ(px(125, 88), 15);
    EXPECT_EQ(askinp(1, 0x80), -1) << "nothing allowed";
}

TEST_F(AskinpTest, FlagsBelow10hEndTheProgram) {
    const Ended e = in_child([] { askinp(1, 0x0F); });
    EXPECT_EQ(e.status, 105);
    EXPECT_NE(e.out.find("clue:'askinp()'"), std::string::npos) << e.out;
}

}  // namespace
}  // namespace vgaprn_test

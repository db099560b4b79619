// The pointer's policy: motion scaled to the picture with the remainders
// carried; the pointer held while the program steers by the mouse and free
// in menus; let go by the player, it stays free until a click, which takes
// it again and is not the game's; focus loss lets go of it and of the
// buttons.  Both kinds of platform: one that holds the pointer at once (the
// window) and one that answers later (the page).

#include <gtest/gtest.h>

#include <vector>

#include "../common/machine_calls.h"
#include "host/common/pointer.h"

namespace {

using host::Pointer;

void steer() { steer_by_mouse(); }
void menu() { set_video_mode(0x13); }

struct FakePlatform : Pointer::Platform {
    bool at_once = true;  // holds the pointer as asked, or answers later
    std::vector<bool> asked;
    bool capture(bool on) override {
        asked.push_back(on);
        return at_once;
    }
};

class PointerTest : public FreshMachine {
protected:
    // What the pointer posted since the last call.
    static std::vector<pc::Input> posted() {
        std::vector<pc::Input> out;
        out.swap(pc::inbox().entries());
        return out;
    }
    static std::vector<unsigned> presses() {
        std::vector<unsigned> out;
        for (const pc::Input& in : posted())
            if (in.kind == pc::Input::MousePress) out.push_back(unsigned(in.a));
        return out;
    }

    FakePlatform platform_;
    Pointer pointer_{platform_};
};

TEST_F(PointerTest, MotionIsScaledToThePictureWithTheRemaindersCarried) {
    menu();  // 640 x 200 mickeys across the screen and down it in 320 x 200 mode
    struct Case {
        int dx, dy;
        int mickeys_x, mickeys_y;  // 0, 0: nothing posted
    } cases[] = {
        // Half the 1280 x 960 picture across and down is half the screen.
        {640, 480, 320, 200},
        {-3, 0, -1, 0},  // what is left of a mickey comes with the next motion
        {-1, 0, -1, 0},
        {1, 1, 0, 0},    // less than a mickey each way: nothing yet ...
        {1, 2, 1, 1},    // ... until the rest comes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        pointer_.motion(c.dx, c.dy, 1280, 960);
        const std::vector<pc::Input> in = posted();
        if (c.mickeys_x == 0 && c.mickeys_y == 0) {
            EXPECT_TRUE(in.empty());
            continue;
        }
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0].kind, pc::Input::MouseMove);
        EXPECT_EQ(in[0].a, c.mickeys_x);
        EXPECT_EQ(in[0].b, c.mickeys_y);
    }
    // A pointer taken or set free starts afresh.
    pointer_.motion(1, 0, 1280, 960);
    pointer_.held(false);
    pointer_.motion(1, 0, 1280, 960);
    EXPECT_TRUE(posted().empty());
    pointer_.motion(0, 0, 0, 0);
    EXPECT_TRUE(posted().empty()) << "a picture of no size moves nothing";
}

TEST_F(PointerTest, ScaledKeepsWhatIsLeft) {
    struct Case {
        int value, num, den;
        long acc_before;
        int whole;
        long acc_after;
    } cases[] = {
        {5, 3, 4, 0, 3, 3}, {5, 3, 4, 3, 4, 2}, {-5, 3, 4, 0, -3, -3}, {-1, 3, 4, -3, -1, -2}, {7, 3, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        long acc = c.acc_before;
        EXPECT_EQ(host::scaled(c.value, c.num, c.den, acc), c.whole) << c.value << "/" << c.den;
        EXPECT_EQ(acc, c.acc_after);
    }
}

TEST_F(PointerTest, HeldWhileTheProgramSteersFreeInMenus) {
    for (const bool at_once : {true, false}) {
        SCOPED_TRACE(at_once ? "held at once" : "answered later");
        FakePlatform platform;
        platform.at_once = at_once;
        Pointer pointer{platform};
        menu();
        pointer.follow();
        EXPECT_TRUE(platform.asked.empty()) << "nothing steers yet";
        steer();
        pointer.follow();
        pointer.follow();
        EXPECT_EQ(platform.asked, std::vector<bool>{true}) << "asked once";
        if (!at_once) {
            EXPECT_FALSE(pointer.holds());
            pointer.held(true);
        }
        EXPECT_TRUE(pointer.holds());
        // Held, the motion is the game's.
        pointer.motion(100, 0, 640, 480);
        ASSERT_EQ(posted().size(), 1u);

        menu();
        pointer.follow();
        EXPECT_EQ(platform.asked, (std::vector<bool>{true, false}));
        if (!at_once) pointer.held(false);  // freed as asked: not let go by the player
        EXPECT_FALSE(pointer.holds());
        steer();
        pointer.follow();
        EXPECT_EQ(platform.asked, (std::vector<bool>{true, false, true})) << "the next game takes it by itself";
    }
}

TEST_F(PointerTest, LetGoItStaysFreeUntilAClickWhichIsNotTheGames) {
    struct Case {
        const char* what;
        bool at_once;
        bool by_platform;  // let go on the platform's side (the page's Esc)
    } cases[] = {
        {"the window's key", true, false},
        {"the page's Esc", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform;
        platform.at_once = c.at_once;
        Pointer pointer{platform};
        steer();
        pointer.follow();
        if (!c.at_once) pointer.held(true);
        ASSERT_TRUE(pointer.holds());
        if (c.by_platform)
            pointer.held(false);
        else
            pointer.let_go();
        EXPECT_FALSE(pointer.holds());
        const size_t asks = platform.asked.size();

        // Free while the program steers on: not taken again, and neither the
        // motion nor ...
        steer();
        pointer.follow();
        EXPECT_EQ(platform.asked.size(), asks);
        pointer.motion(100, 0, 640, 480);
        EXPECT_TRUE(posted().empty());
        // ... the click that takes it again is the game's.
        pointer.button(1, true);
        EXPECT_EQ(platform.asked.size(), asks + 1);
        EXPECT_TRUE(platform.asked.back());
        if (!c.at_once) pointer.held(true);
        EXPECT_TRUE(pointer.holds());
        pointer.button(1, false);
        EXPECT_TRUE(presses().empty());
        // The next click is the game's.
        pointer.button(1, true);
        pointer.button(2, true);
        pointer.button(1, false);
        pointer.button(2, false);
        EXPECT_EQ(presses(), (std::vector<unsigned>{1, 3, 2, 0}));
    }
}

TEST_F(PointerTest, InMenusAClickIsTheGames) {
    menu();
    pointer_.button(1, true);
    pointer_.button(1, false);
    pointer_.button(0, true);  // a button the machine does not know
    EXPECT_EQ(presses(), (std::vector<unsigned>{1, 0}));
    EXPECT_TRUE(platform_.asked.empty());
}

TEST_F(PointerTest, FocusLossLetsGoOfTheButtonsAndThePointer) {
    steer();
    pointer_.follow();
    ASSERT_TRUE(pointer_.holds());
    pointer_.button(1, true);
    pointer_.button(4, true);
    EXPECT_EQ(presses(), (std::vector<unsigned>{1, 5}));
    // The window sets the pointer free itself; the page's lock goes with the
    // focus, and the page says so later.
    pointer_.let_go();
    pointer_.focus_lost();
    EXPECT_EQ(presses(), std::vector<unsigned>{0});
    EXPECT_FALSE(pointer_.holds());
    steer();
    pointer_.follow();
    EXPECT_FALSE(pointer_.holds()) << "held free until a click";

    FakePlatform page;
    page.at_once = false;
    Pointer pointer{page};
    pointer.follow();
    pointer.held(true);
    pointer.focus_lost();
    pointer.held(false);
    steer();
    pointer.follow();
    EXPECT_EQ(page.asked, std::vector<bool>{true}) << "held free until a click";
}

TEST_F(PointerTest, TheClickThatTakesThePointerSwallowsOnlyItsOwnRelease) {
    steer();
    pointer_.follow();
    pointer_.let_go();
    steer();
    pointer_.button(2, true);  // takes the pointer
    pointer_.button(1, true);  // held now: the game's
    pointer_.button(2, false);
    pointer_.button(1, false);
    EXPECT_EQ(presses(), (std::vector<unsigned>{1, 0}));
}

// Taps: the pointer goes to the point tapped and the button stays down for
// two of the program's frames of machine time; a tap that comes meanwhile
// waits as long after the release.
TEST_F(PointerTest, ATapIsAClickAtItsPointHeldForTwoFramesOfMachineTime) {
    const uint64_t hold = Pointer::kTapHold;
    struct Case {
        const char* what;
        uint16_t mode;
        int x, y, width, height;  // the tap on the picture shown
        int at_x, at_y;           // where the driver then is, in its units
    } cases[] = {
        // 320 x 200: the driver counts 640 across; the middle of pixel 160.
        {"the title's middle", 0x13, 390, 300, 780, 600, 320, 100},
        {"its corner", 0x13, 0, 0, 390, 293, 0, 0},
        {"the far corner, and a touch just outside", 0x13, 400, 300, 390, 293, 639, 199},
        {"the game's screen", 0x12, 195, 146, 390, 293, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pc::start(pc::Config{}, nullptr));
        set_video_mode(c.mode);
        mouse_call(0x0000);
        REGS r{};
        r.x.ax = 0x0004;  // the program puts the pointer somewhere first
        r.x.cx = 500;
        r.x.dx = 150;
        int86(0x33, &r, &r);
        FakePlatform platform;
        Pointer pointer{platform};
        const uint64_t t0 = 1000;
        pointer.tap(c.x, c.y, c.width, c.height, t0);
        pointer.tap(c.x, c.y, c.width, c.height, t0 + 10);  // a second tap at once
        auto deliver = [] {
            std::vector<pc::Input> in;
            in.swap(pc::inbox().entries());
            for (const pc::Input& i : in) pc::deliver_input(i);
            return in;
        };
        deliver();
        r = mouse_call(0x0003);
        EXPECT_EQ(r.x.bx, 1) << "down at once";
        EXPECT_EQ(r.x.cx, c.at_x);
        EXPECT_EQ(r.x.dx, c.at_y);

        struct Step {
            uint64_t at;
            unsigned buttons;
        } steps[] = {
            {t0 + hold - 1, 1}, {t0 + hold, 0},          // let go after two frames
            {t0 + 2 * hold - 1, 0}, {t0 + 2 * hold, 1},  // the second waits as long
            {t0 + 3 * hold, 0}, {t0 + 5 * hold, 0},      // and nothing more comes
        };
        for (const Step& s : steps) {
            pointer.taps_due(s.at);
            deliver();
            EXPECT_EQ(mouse_call(0x0003).x.bx, s.buttons) << "at " << s.at - t0;
        }
        EXPECT_EQ(mouse_call(0x0005, 0).x.bx, 2) << "two presses";
        EXPECT_EQ(mouse_call(0x0006, 0).x.bx, 2) << "and two releases";
    }
}

TEST_F(PointerTest, ATapWhileTheProgramSteersIsAClickWhereThePointerIs) {
    steer();
    pointer_.tap(10, 10, 390, 293, 5);
    const std::vector<pc::Input> in = posted();
    ASSERT_EQ(in.size(), 1u) << "no motion";
    EXPECT_EQ(in[0].kind, pc::Input::MousePress);
    EXPECT_EQ(in[0].a, 1);
    // Focus lost: the tap's button goes, and the taps waiting with it.
    pointer_.tap(10, 10, 390, 293, 6);
    pointer_.focus_lost();
    EXPECT_EQ(presses(), std::vector<unsigned>{0});
    pointer_.taps_due(5 + 10 * Pointer::kTapHold);
    EXPECT_TRUE(posted().empty());
    pointer_.tap(10, 10, 0, 0, 7);
    EXPECT_TRUE(posted().empty()) << "a picture of no size is not tapped";
}

}  // namespace

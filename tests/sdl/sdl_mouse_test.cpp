// The window's mouse under a virtual X server: the pointer is captured while
// the program steers by the mouse's motion, set free in menus, on Ctrl+F10
// and on focus loss; a click into the free window captures it again without
// reaching the game; motion reaches the driver scaled to the window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../common/machine_calls.h"
#include "host/sdl/sdl_mouse.h"
#include "pc/machine.h"
#include "virtual_display.h"

#if defined(__SANITIZE_ADDRESS__)
// The desktop libraries that SDL loads under X keep a few allocations to the
// end of the process; they are not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

SDL_Event motion(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

SDL_Event button(bool down, uint8_t which = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = which;
    return e;
}

SDL_Event f10(bool down, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_F10;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event focus_lost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

class SdlMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        host::SdlMouse::hints();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Twice the 640 x 480 screen, so that scaling shows.
        window_ = SDL_CreateWindow("Kestrion", 0, 0, 1280, 960, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        pc::start(pc::Config{}, nullptr);
        mouse_.attach(window_);
    }
    void TearDown() override {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    // The program steering: the game's screen, the motion counters read.
    static void steer() { steer_by_mouse(); }
    bool captured() const {
        const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
        const std::string title = SDL_GetWindowTitle(window_);
        EXPECT_EQ(relative, mouse_.captured());
        EXPECT_EQ(title, relative ? "Kestrion - Ctrl+F10 releases the mouse" : "Kestrion");
        return relative;
    }

    VirtualDisplay x_;
    SDL_Window* window_ = nullptr;
    host::SdlMouse mouse_;
};

TEST_F(SdlMouseTest, CaptureFollowsTheProgramAndThePlayer) {
    mouse_.update();
    EXPECT_FALSE(captured()) << "nothing steers yet";
    steer();
    mouse_.update();
    EXPECT_TRUE(captured());

    // Ctrl+F10 lets go, and neither its key goes to the game nor does the
    // capture come back while the program steers on.
    EXPECT_TRUE(mouse_.on_event(f10(true, KMOD_LCTRL)));
    EXPECT_FALSE(captured());
    EXPECT_TRUE(mouse_.on_event(f10(false, 0)));
    steer();
    mouse_.update();
    EXPECT_FALSE(captured());
    // The free pointer's motion is the desktop's.
    mouse_.on_event(motion(100, 0));
    EXPECT_EQ(mouse_call(0x000B).x.cx, 0);

    // A click captures again and the game never sees it.
    EXPECT_TRUE(mouse_.on_event(button(true)));
    EXPECT_TRUE(captured());
    EXPECT_TRUE(mouse_.on_event(button(false)));
    EXPECT_EQ(mouse_call(0x0005, 0).x.bx, 0);
    EXPECT_EQ(mouse_call(0x0006, 0).x.bx, 0);
    // F10 alone is the game's.
    EXPECT_FALSE(mouse_.on_event(f10(true, 0)));
    EXPECT_FALSE(mouse_.on_event(f10(false, 0)));

    // Focus loss lets go too.
    mouse_.on_event(focus_lost());
    EXPECT_FALSE(captured());
    steer();
    mouse_.update();
    EXPECT_FALSE(captured());

    // A menu frees the pointer; the next game captures it by itself.
    set_video_mode(0x13);
    mouse_.update();
    EXPECT_FALSE(captured());
    mouse_.on_event(button(true));
    mouse_.on_event(button(false));
    EXPECT_EQ(mouse_call(0x0005, 0).x.bx, 1) << "in a menu a click is the game's";
    steer();
    mouse_.update();
    EXPECT_TRUE(captured());
}

TEST_F(SdlMouseTest, MotionIsScaledToTheWindow) {
    struct {
        uint16_t mode;
        int xrel, yrel;
        int16_t mickeys_x, mickeys_y;
    } cases[] = {
        // Half the 1280 x 960 window across and down is half the screen:
        // 640 mickeys across, 960 down in 640 x 480 and 400 in 320 x 200.
        {0x12, 640, 480, 320, 480},
        {0x13, 640, 480, 320, 200},
        {0x13, -3, 0, -1, 0},  // what is left of a mickey comes with the next motion
        {0x13, -1, 0, -1, 0},
    };
    for (const auto& c : cases) {
        set_video_mode(c.mode);
        mouse_.on_event(motion(c.xrel, c.yrel));
        REGS r = mouse_call(0x000B);
        EXPECT_EQ(int16_t(r.x.cx), c.mickeys_x) << c.xrel;
        EXPECT_EQ(int16_t(r.x.dx), c.mickeys_y) << c.yrel;
    }
}

}  // namespace

// When the window host reads its window's events: on SDL's dummy display at
// the first look, after the host changed the window, when SDL has queued an
// event of its own, while a game controller is attached and every 100 ms
// otherwise; under a virtual X server also
// whenever the X server has sent something, and not while it is silent; a
// wait on the X display ends when the server sends something, and the look
// after it reads at once.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/sdl/sdl_events.h"
#include "virtual_display.h"

namespace {

using host::EventWatch;
using Look = EventWatch::Look;
using Clock = EventWatch::Clock;
using std::chrono::milliseconds;

}  // namespace

namespace host {
// Names the looks in the tests' messages.
void PrintTo(EventWatch::Look look, std::ostream* out) {
    static const char* const names[] = {"NotYet", "Nothing", "Read"};
    *out << names[static_cast<int>(look)];
}
}  // namespace host

namespace {

// Reads the events as the host does when the watch says so.
void read_events(EventWatch& watch, Clock::time_point now) {
    watch.read(now);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    watch.after_read();
}

class DummyDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Kestrion", 0, 0, 640, 480, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        watch_.attach(window_);
    }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
    }
    SDL_Window* window_ = nullptr;
    EventWatch watch_;
    const Clock::time_point t0_ = Clock::now();
};

TEST_F(DummyDisplay, ReadsAtTheFirstLookAfterAChangeAndEvery100ms) {
    EXPECT_EQ(watch_.kind(), EventWatch::Kind::Quiet);
    struct Step {
        int ms;
        bool change;  // the host changed the window just before
        Look want;
        bool queued = false;  // an event of SDL's own was queued just before
    } steps[] = {
        {0, false, Look::Read},      // the first look
        {5, false, Look::NotYet},    // a look every 10 ms at most
        {10, false, Look::Nothing},  // the dummy display never sends anything
        {50, false, Look::Nothing},  //
        {55, true, Look::NotYet},    // a change waits for the next look ...
        {60, false, Look::Read},     // ... which reads
        {70, false, Look::Nothing},  //
        {150, false, Look::Nothing},  // 90 ms after the last read
        {160, false, Look::Read},     // 100 ms: read whatever happens
        {170, false, Look::Nothing},
        {180, false, Look::Read, true},  // SDL's own queue holds an event
        {190, false, Look::Nothing},
    };
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    for (const Step& s : steps) {
        const Clock::time_point now = t0_ + milliseconds(s.ms);
        if (s.change) watch_.sent();
        if (s.queued) {
            ASSERT_EQ(SDL_PushEvent(&user), 1);
        }
        const Look got = watch_.look(now);
        EXPECT_EQ(got, s.want) << "at " << s.ms << " ms";
        if (got == Look::Read) read_events(watch_, now);
    }
}

TEST_F(DummyDisplay, WhileAControllerIsAttachedEveryLookReads) {
    int ms = 0;
    auto look = [&](int step) {
        ms += step;
        const Clock::time_point now = t0_ + milliseconds(ms);
        const Look got = watch_.look(now);
        if (got == Look::Read) read_events(watch_, now);
        return got;
    };
    ASSERT_EQ(look(0), Look::Read);
    ASSERT_EQ(look(10), Look::Nothing);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // SDL queues the controller's arrival at once: the next look reads it,
    // and from then on the controller's input is read at every look.
    EXPECT_EQ(look(10), Look::Read);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(look(10), Look::Read) << i;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    EXPECT_EQ(look(10), Look::Read);  // the read that finds it gone
    EXPECT_EQ(look(10), Look::Nothing);
}

class XDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Kestrion", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        watch_.attach(window_);
    }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
    }
    // A look 10 ms of the watch's time after the last, `real_ms` of real
    // time later (for the X server to answer).
    Look look(int real_ms) {
        std::this_thread::sleep_for(milliseconds(real_ms));
        now_ += milliseconds(10);
        const Look got = watch_.look(now_);
        if (got == Look::Read) read_events(watch_, now_);
        return got;
    }
    // Reads what the window's opening brought, then once more, so that the
    // next nine looks come within 100 ms of a read.
    void settle() {
        for (int i = 0; i < 50 && look(5) != Look::Nothing; ++i) {
        }
        watch_.sent();
        ASSERT_EQ(look(0), Look::Read);
    }
    VirtualDisplay x_;
    SDL_Window* window_ = nullptr;
    EventWatch watch_;
    Clock::time_point now_ = Clock::now();
};

TEST_F(XDisplay, ReadsWhenTheServerHasSentSomethingAndOnlyThen) {
    ASSERT_EQ(watch_.kind(), EventWatch::Kind::X11);
    settle();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(look(20), Look::Nothing) << "a silent server, look " << i;
    settle();
    // The pointer moved into the window: the server tells the window, and
    // one of the next looks (all within 100 ms of the last read) reads it.
    SDL_WarpMouseInWindow(window_, 320, 240);
    bool read = false;
    for (int i = 0; i < 8 && !read; ++i) read = look(i == 0 ? 0 : 30) == Look::Read;
    EXPECT_TRUE(read) << "the pointer's motion was never seen";
}

TEST_F(XDisplay, AWaitEndsWhenTheServerSendsSomethingAndTheNextLookReads) {
    settle();
    // A silent server: the wait lasts until its end, and the look right
    // after it (within 10 ms of the last) has nothing to read yet.
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(watch_.wait(start, start + milliseconds(60)));
    EXPECT_GE(Clock::now() - start, milliseconds(55)) << "the wait ended early";
    EXPECT_EQ(watch_.look(now_ + milliseconds(1)), Look::NotYet);
    // The pointer moves into the window: the server tells it, the wait ends
    // long before its end, and the next look reads, however soon it comes.
    SDL_WarpMouseInWindow(window_, 100, 100);
    start = Clock::now();
    ASSERT_TRUE(watch_.wait(start, start + milliseconds(2000)));
    EXPECT_LT(Clock::now() - start, milliseconds(1000)) << "the server's message did not end the wait";
    EXPECT_EQ(watch_.look(now_ + milliseconds(2)), Look::Read);
}

TEST_F(DummyDisplay, AWaitIsLeftToTheHost) {
    const Clock::time_point now = Clock::now();
    EXPECT_FALSE(watch_.wait(now, now + milliseconds(50)));
    EXPECT_LT(Clock::now() - now, milliseconds(40));
}

}  // namespace

// The mouse services: finding the driver, motion within the limits, the
// pointer drawn into the 320 x 200 screen and the clicks that become keys.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "svcs/abort.h"
#include "svcs/mouse.h"
#include "svcs_fixture.h"

namespace {

class MouseTest : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        mouse_reset_state();
        set_mode(0x13);
    }
    void restart(const pc::Config& config) {
        pc::start(config, nullptr);
        kbd_reset_state();
        mouse_reset_state();
        set_mode(0x13);
    }
    static void set_mode(uint16_t mode) {
        REGS r{};
        r.x.ax = mode;
        int86(0x10, &r, &r);
    }
    static uint8_t* screen() { return video_memory(0xA000); }
    // A screen of a pattern that no pointer pixel equals.
    static void pattern() {
        for (int i = 0; i < 64000; ++i) screen()[i] = uint8_t(32 + i % 97);
    }
};

// The pointer as it lands on a screen of colour 0: the arrow's rows.
const char* const kArrow[9] = {
    "88......", "8F8.....", "8FF8....", "8FFF8...", "8FFFF8..",
    "8FFFFF8.", "888FF88.", "...8FF8.", "....8888",
};

void expect_arrow_at(int x, int y) {
    const uint8_t* s = video_memory(0xA000);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 8; ++i) {
            const char c = kArrow[j][i];
            const int want = c == '8' ? 8 : c == 'F' ? 15 : 0;
            EXPECT_EQ(s[(y + j) * 320 + x + i], want) << "pointer pixel " << i << "," << j << " at " << x << "," << y;
        }
}

TEST_F(MouseTest, FindsTheDriverOrItsAbsence) {
    mouse_init();
    EXPECT_EQ(mouse_present, 0xFF);
    pc::Config none;
    none.mouse = false;
    restart(none);
    mouse_init();
    EXPECT_EQ(mouse_present, 0);
    // Without a mouse the driver calls do nothing, the pointer still draws
    // where it last was: the top-left corner.
    pc::mouse_move(100, 100);
    mouse_set(200, 50);
    mouse_read();
    mouse_motion();
    EXPECT_EQ(mouse_x, 0);
    EXPECT_EQ(mouse_y, 0);
    mouse_show();
    expect_arrow_at(0, 0);
    mouse_hide();
    EXPECT_EQ(screen()[0], 0);
}

TEST_F(MouseTest, MotionStaysWithinTheLimitsLessThePointerSize) {
    struct {
        bool shown_before;
        int dx, dy;
        int16_t x, y;
    } cases[] = {
        {false, 5000, 5000, 624, 464},  // the pointer size starts at 16 x 16
        {true, 5000, 5000, 632, 471},   // and is 8 x 9 once it was shown
        {true, -5000, -5000, 0, 0},
        {true, 37, 12, 37, 12},
    };
    for (const auto& c : cases) {
        restart(pc::Config{});
        if (c.shown_before) {
            mouse_show();
            mouse_hide();
        }
        set_mode(0x12);
        mouse_motion();  // from here on
        pc::mouse_move(c.dx, c.dy);
        mouse_motion();
        EXPECT_EQ(mouse_mickeys_x, c.dx) << c.dx;
        EXPECT_EQ(mouse_mickeys_y, c.dy) << c.dy;
        EXPECT_EQ(mouse_x, c.x) << c.dx;
        EXPECT_EQ(mouse_y, c.y) << c.dy;
    }
}

TEST_F(MouseTest, PointerDrawsFollowsAndPutsTheScreenBack) {
    pattern();
    std::vector<uint8_t> before(screen(), screen() + 64000);
    mouse_set(200, 50);  // x 200 of 640 is pixel 100
    mouse_show();
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 8; ++i) {
            const char c = kArrow[j][i];
            const uint8_t want = c == '8' ? 8 : c == 'F' ? 15 : before[(50 + j) * 320 + 100 + i];
            ASSERT_EQ(screen()[(50 + j) * 320 + 100 + i], want) << i << "," << j;
        }
    // Moving redraws; hiding leaves the screen as it was.
    pc::mouse_move(20, 0);
    mouse_update();
    EXPECT_EQ(screen()[50 * 320 + 110], 8);
    EXPECT_EQ(screen()[50 * 320 + 100], before[50 * 320 + 100]);
    mouse_hide();
    EXPECT_EQ(std::memcmp(screen(), before.data(), 64000), 0);
    // Hidden, moving draws nothing.
    pc::mouse_move(40, 0);
    mouse_update();
    EXPECT_EQ(std::memcmp(screen(), before.data(), 64000), 0);

    // At the right and bottom edges the pointer stays whole on the screen.
    std::memset(screen(), 0, 64000);
    mouse_moveto(319, 199);
    mouse_show();
    expect_arrow_at(312, 191);
    mouse_hide();
}

TEST_F(MouseTest, NewPressesBecomeKeyCodes) {
    mouse_click_key(999);  // a key set before the show comes back after it
    mouse_show();
    struct {
        unsigned buttons;
        int16_t input;
        int16_t key;  // -1: none waiting
    } steps[] = {
        {1, 1, 13},   // left: Enter while shown
        {1, 0, -1},   // still held: nothing more
        {0, 0, -1},
        {2, 1, 27},   // right: Esc
        {3, 1, 13},   // left pressed while right held
    };
    for (const auto& st : steps) {
        pc::mouse_press(st.buttons);
        EXPECT_EQ(mouse_input(), st.input) << st.buttons;
        if (st.key >= 0) {
            EXPECT_EQ(kbd_getkey(), st.key) << st.buttons;
        }
    }
    pc::mouse_press(0);
    mouse_input();
    mouse_click_key(999);
    pc::mouse_press(1);
    EXPECT_EQ(mouse_input(), 1);
    EXPECT_EQ(kbd_getkey(), 999);
    mouse_hide();
    pc::mouse_press(0);
    mouse_input();
    pc::mouse_press(1);
    EXPECT_EQ(mouse_input(), 1);
    EXPECT_EQ(kbd_getkey(), 999) << "the key of before the show is back";
    // A key typed is reported too.
    pc::mouse_press(0);
    tap(0x1E);
    EXPECT_EQ(mouse_input(), 1);
    EXPECT_EQ(kbd_getkey(), 'a');
}

TEST_F(MouseTest, NoRoomForTheSaveBufferEndsWithCode10) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        pc::Config small;
        small.heap_bytes = 100;
        restart(small);
        pc::set_stdout_sink([](const char*, size_t) {});
        mouse_show();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
}

}  // namespace

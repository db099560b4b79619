// The window host's pads: the dead zone, and a virtual pad under SDL's dummy
// drivers, mapped as the stick, plugged in while the machine runs, steering
// the ship through the game port, then pulled out.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "game/ship.h"
#include "game/wave.h"
#include "host/common/options.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_pad.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vector/mono.h"
#include "vector/present.h"

namespace {

TEST(SdlPad, DeadZoneReadsAsCentreAndTheRestSpreadsOverTheTravel) {
    host::SdlPad pad;
    struct Case {
        double zone;
        int value;
        double want;
    } cases[] = {
        {0.10, 0, 0},       {0.10, 3276, 0},     {0.10, -3276, 0},   {0.10, 32767, 1},
        {0.10, -32768, -1}, {0.10, 18021, 0.5},  {0.0, 16384, 0.5},  {0.5, 24575, 0.5},
        {0.9, 32000, 0.77}, {2.0, 32767, 1},     {-1, 3276, 0.1},
    };
    for (const Case& c : cases) {
        pad.set_deadzone(c.zone);
        EXPECT_NEAR(pad.deflection(c.value), c.want, 0.01) << c.zone << " " << c.value;
    }
}

class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy display gives no window the focus, and SDL drops stick
        // events without it unless told otherwise.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        host::Options options;
        options.pad = host::PadChoice::Stick;  // the pad as the PC's stick
        std::string error;
        ASSERT_TRUE(host_.open(options, error)) << error;
        pc::start(pc::Config{}, &host_);
        kbd_reset_state();
        tick_reset_state();
        joy_reset_state();
        REGS r{};
        r.x.ax = 0x0012;
        int86(0x10, &r, &r);
        vec_buffer = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
        vec_colour_map = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
        ASSERT_TRUE(vec_buffer && vec_colour_map);
        std::memset(vec_buffer, 0, VEC_BYTES);
        std::memset(vec_colour_map, 15, VEC_BYTES);
        vec_band_empty();
        trig_tables_build();
    }
    void TearDown() override {
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        if (stick_) SDL_JoystickClose(stick_);
        farfree(vec_colour_map);
        farfree(vec_buffer);
        vec_colour_map = vec_buffer = nullptr;
        pc::start(pc::Config{}, nullptr);
        host_.finish();
    }
    // Lets the machine run for a while of wall time, so that the host reads
    // SDL's events.
    static void settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        while (std::chrono::steady_clock::now() < until) spin_loop(2000);
    }
    void axis(int x, int y) {
        SDL_JoystickSetVirtualAxis(stick_, 0, int16_t(x));
        SDL_JoystickSetVirtualAxis(stick_, 1, int16_t(y));
        settle();
    }
    host::SdlHost host_;
    int device_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

TEST_F(VirtualPad, PluggedInWhileRunningItSteersTheShipAndPulledOutItCentres) {
    joy_read_raw();
    EXPECT_EQ(joy_raw[0], -1);  // no pad yet: no stick on the port
    EXPECT_EQ(joy_buttons, 0xFF);

    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    settle();

    // Calibrate on what the port reads at the stops and the centre.
    axis(-32768, -32768);
    joy_read_raw();
    ASSERT_GT(joy_raw[0], 0) << "the pad did not reach the game port";
    joy_settings.left = joy_raw[0];
    joy_settings.top = joy_raw[1];
    axis(32767, 32767);
    joy_read_raw();
    joy_settings.right = joy_raw[0];
    joy_settings.bottom = joy_raw[1];
    axis(1000, -1000);  // inside the dead zone
    joy_read_raw();
    joy_settings.centre_x = joy_raw[0];
    joy_settings.centre_y = joy_raw[1];
    joy_normalise(joy_settings);
    joy_settings.calibrated = 1;
    joy_enabled = 1;
    input_device = 3;

    ship_reset();
    const int16_t start = ship.heading;
    axis(-32768, 0);
    for (int i = 0; i < 5; ++i) ship_update();
    EXPECT_EQ(ship.heading, (start + 35) % 40);  // five steps left
    axis(32767, 0);
    for (int i = 0; i < 5; ++i) ship_update();
    EXPECT_EQ(ship.heading, start);

    // Button A is button 1 (fire), pushed forward thrusts.
    SDL_JoystickSetVirtualButton(stick_, 0, 1);
    axis(0, -32768);
    joy_read();
    EXPECT_EQ(joy_buttons & 0x30, 0x20);
    EXPECT_LT(joy_y, 30);

    // Pulled out: centred, buttons let go, and the port still answers.
    SDL_JoystickClose(stick_);
    stick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0);
    device_ = -1;
    settle();
    joy_read();
    EXPECT_NEAR(joy_x, 50, 2);
    EXPECT_NEAR(joy_y, 50, 2);
    EXPECT_EQ(joy_buttons & 0x30, 0x30);
}

}  // namespace

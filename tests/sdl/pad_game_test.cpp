// The whole game in the window with SDL's virtual game controller and not
// one key of the keyboard, under SDL's dummy drivers: from the title the
// help, the Hall Of Fame and the sound settings opened and left, a game
// started (with the stick mapping: Joystick chosen with the right stick as
// the pointer, the calibration answered with the pad), played, paused with
// the help, the Hall Of Fame and the sound settings opened from the pause,
// played on, ended, a name spelled with the D-pad, the table left, the exit
// question opened and declined.  The name is then in "kestrion.dat".
//
// The game runs in a child process (it ends through exit); a second thread
// there works the pad in real time and waits, between steps, for what the
// PC shows, read from the machine while it runs.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "game/program.h"
#include "host/common/controls.h"
#include "host/common/options.h"
#include "host/start.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

SDL_Joystick* g_pad = nullptr;
FILE* g_log = nullptr;

void note(const char* what) {
    std::fprintf(g_log, "%s\n", what);
    std::fflush(g_log);
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits up to `seconds` for `ready`; a step that never comes ends the run.
void until(const char* what, double seconds, const std::function<bool()>& ready) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (Clock::now() > end) {
            std::fprintf(g_log, "FAIL: %s\n", what);
            std::fflush(g_log);
            std::_Exit(7);
        }
        pause_ms(20);
    }
    note(what);
}

void button(SDL_GameControllerButton b, int hold_ms = 80) {
    SDL_JoystickSetVirtualButton(g_pad, b, 1);
    pause_ms(hold_ms);
    SDL_JoystickSetVirtualButton(g_pad, b, 0);
    pause_ms(120);
}

void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(g_pad, a, int16_t(value));
    pause_ms(60);
}

// A sum over the 320 x 200 screen above the title's start button (whose
// corners change colour all the time).
uint32_t upper_screen() {
    uint32_t sum = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 320; ++x) sum = sum * 31 + pc::screen_index(x, y);
    return sum;
}

bool mode(int m) { return pc::video_mode() == m; }
bool playing() { return host::scene_shown() == host::Scene::Play; }
bool paused() { return mode(0x12) && host::scene_shown() == host::Scene::Menu; }

// A screen of the 256-colour mode that stays the same for a moment.
uint32_t settled_menu() {
    uint32_t last = 0;
    until("a menu screen", 5, [&] {
        if (!mode(0x13)) return false;
        const uint32_t now = upper_screen();
        const bool same = now == last;
        last = now;
        return same;
    });
    return last;
}

// Opens a screen of the 256-colour mode from another with one button and
// leaves it with another.
void visit(SDL_GameControllerButton open, SDL_GameControllerButton leave, const char* what) {
    const uint32_t before = settled_menu();
    button(open);
    until(what, 5, [&] { return mode(0x13) && upper_screen() != before; });
    const uint32_t inside = settled_menu();
    button(leave);
    until("and left", 5, [&] { return mode(0x13) && upper_screen() != inside; });
}

void flow(bool stick) {
    // B is Esc with the keys; with the stick it is the stick's button 2,
    // which the menus take only once the joystick is in use, so Back.
    const SDL_GameControllerButton esc = stick ? SDL_CONTROLLER_BUTTON_BACK : SDL_CONTROLLER_BUTTON_B;
    // The title, not the logo before it: the start button's corner pixel
    // changes colour from frame to frame.
    until("the title", 20, [] {
        if (!mode(0x13)) return false;
        const uint8_t first = pc::screen_index(15, 142);
        for (int i = 0; i < 10; ++i) {
            pause_ms(30);
            if (pc::screen_index(15, 142) != first) return true;
        }
        return false;
    });
    button(SDL_CONTROLLER_BUTTON_Y);
    until("title: help", 5, [] { return mode(0x03); });
    button(SDL_CONTROLLER_BUTTON_BACK);
    until("title: back from the help", 5, [] { return mode(0x13); });
    visit(SDL_CONTROLLER_BUTTON_X, esc, "title: Hall Of Fame");
    visit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, esc, "title: sound settings");
    const uint32_t title = settled_menu();
    button(SDL_CONTROLLER_BUTTON_START);
    until("the device question", 5, [&] { return upper_screen() != title; });
    if (!stick) {
        button(SDL_CONTROLLER_BUTTON_A);
    } else {
        // The pointer onto Joystick, then the calibration: the corners and
        // the centre, each taken with A, and Start as Enter.
        axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
        pause_ms(450);
        axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
        button(SDL_CONTROLLER_BUTTON_START);
        until("the calibration", 5, [] { return mode(0x03); });
        pause_ms(500);
        const int corners[3][2] = {{-32768, -32768}, {32767, 32767}, {0, 0}};
        for (const auto& c : corners) {
            axis(SDL_CONTROLLER_AXIS_LEFTX, c[0]);
            axis(SDL_CONTROLLER_AXIS_LEFTY, c[1]);
            pause_ms(300);
            button(SDL_CONTROLLER_BUTTON_A, 300);
            pause_ms(300);
        }
        button(SDL_CONTROLLER_BUTTON_START);
    }
    until("play", 8, playing);

    // Round and round, firing, one way and then the other.
    for (const int way : {-32768, 32767}) {
        axis(SDL_CONTROLLER_AXIS_LEFTX, way);
        for (int i = 0; i < 25; ++i) button(SDL_CONTROLLER_BUTTON_A, 70);
    }
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);

    button(SDL_CONTROLLER_BUTTON_START);
    until("the pause", 5, paused);
    const struct {
        SDL_GameControllerButton open;
        int mode;
        const char* what;
    } from_pause[] = {{SDL_CONTROLLER_BUTTON_Y, 0x03, "pause: help"},
                      {SDL_CONTROLLER_BUTTON_X, 0x13, "pause: Hall Of Fame"},
                      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x13, "pause: sound settings"}};
    for (const auto& m : from_pause) {
        button(m.open);
        until(m.what, 5, [&] { return mode(m.mode); });
        pause_ms(300);
        button(SDL_CONTROLLER_BUTTON_BACK);
        until("back in the pause", 5, paused);
    }
    button(SDL_CONTROLLER_BUTTON_START);
    until("play again", 5, playing);
    button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    until("the name field", 10, [] { return host::scene_shown() == host::Scene::Name; });

    // "PAD!": P 16 up from A, A one, D four; '!' two down from the end.
    const struct {
        SDL_GameControllerButton b;
        int times;
    } spell[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, 16}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, 1},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, 4},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2}};
    for (const auto& s : spell)
        for (int i = 0; i < s.times; ++i) button(s.b, 40);
    button(SDL_CONTROLLER_BUTTON_START);
    until("the table", 5, [] { return host::scene_shown() != host::Scene::Name; });
    const uint32_t table = settled_menu();
    button(SDL_CONTROLLER_BUTTON_BACK);
    until("the title again", 8, [&] { return mode(0x13) && upper_screen() != table; });
    visit(SDL_CONTROLLER_BUTTON_BACK, esc, "the exit question, declined");
    note("done");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

[[noreturn]] void play_with_pad(const std::string& dir, bool stick) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (chdir(dir.c_str()) != 0) std::_Exit(5);
    g_log = std::fopen("steps.txt", "w");
    host::Options options;
    options.pad = stick ? host::PadChoice::Stick : host::PadChoice::Keys;
    options.seconds = 120;
    if (host::start_machine(options, "kestrion") != 0) std::_Exit(6);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "virtual pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    g_pad = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    if (!g_pad) std::_Exit(8);
    std::thread(flow, stick).detach();
    program_main();
}

// The name at rank 1 of a score file.
std::string first_name(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.size() != 20016 || data.compare(0, 8, "ENCHISC\x1a") != 0) return "(not a score file)";
    static const uint16_t kSteps[7] = {0x3B1D, 0x0C65, 0x1F93, 0x2761, 0x0E4F, 0x3397, 0x15A9};
    std::string rec = data.substr(8, 200);
    uint8_t key = 0xA7;
    for (size_t i = 0; i < rec.size(); ++i) {
        rec[i] = char(uint8_t(rec[i]) ^ key);
        key = uint8_t(key + kSteps[i % 7]);
    }
    return std::string(rec.c_str() + 10);
}

class PadGame : public ::testing::TestWithParam<bool> {};

TEST_P(PadGame, TheWholeGameWithThePadAlone) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child goes on from here, in this folder
    const bool stick = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("kestrion-pad-" + std::to_string(getpid()) + (stick ? "s" : "k"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(KESTRION_GAME_DIR)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name != "kestrion" && name != "ksnloops" && name.rfind("kestrion.", 0) != 0 &&
            name != "joystick.ksn" && name != "debug.out" && name[0] != '.')
            fs::copy_file(e.path(), dir / name);
    }
    // A table of 100 records that scored nothing: any score enters it.
    {
        std::ofstream f(dir / "kestrion.dat", std::ios::binary);
        f.write("ZAMHISC\x1a", 8);
        for (int i = 0; i < 100; ++i) {
            const uint8_t rec[92] = {0, 0, 0, 0, 0x40, 0x43, 0x6D, 0x38, 1, 0};
            f.write(reinterpret_cast<const char*>(rec), sizeof rec);
        }
        const uint8_t games[8] = {1, 0, 0, 0, 1, 0, 0, 0};
        f.write(reinterpret_cast<const char*>(games), sizeof games);
    }
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EXIT(play_with_pad(dir.string(), stick), ::testing::ExitedWithCode(0), "");
    std::ifstream steps(dir / "steps.txt");
    std::string all((std::istreambuf_iterator<char>(steps)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("done"), std::string::npos) << all;
    EXPECT_EQ(first_name(dir / "kestrion.dat"), "PAD!") << all;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Mappings, PadGame, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "stick" : "keys"; });

}  // namespace

// The game pad's mapping: what the PC shows decides what a button gives,
// each button holds one key, a name is spelled with the D-pad, and the
// stick mapping reaches the game port while the key mapping never does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/common/controls.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using host::PadButton;

void program_keyboard_handler() {}

// The three things the PC can show, as the program makes them.
enum class Show { Play, Pause, Menu, Name, Text };

void show(Show what) {
    REGS r{};
    r.x.ax = what == Show::Play || what == Show::Pause ? 0x0012 : what == Show::Text ? 0x0003 : 0x0013;
    int86(0x10, &r, &r);
    static isr bios = getvect(9);
    setvect(9, what == Show::Play ? program_keyboard_handler : bios);
    if (what == Show::Name) {
        // The name field: 30 cells of 6 x 8 at column 8, row 14, colour 8,
        // with the name's first letters in another colour.
        uint8_t* screen = video_memory(0xA000);
        for (int y = 104; y < 112; ++y)
            for (int x = 42; x < 222; ++x) screen[y * 320 + x] = (x < 60 && (x + y) % 3 == 0) ? 10 : 8;
    }
}

class Pad : public ::testing::Test {
protected:
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        pc::inbox().entries().clear();
    }
    void TearDown() override {
        show(Show::Menu);  // the BIOS's keyboard handler back
        pc::inbox().entries().clear();
    }
    // The key bytes posted since the last call.
    static Bytes keys() {
        Bytes b;
        for (const pc::Input& in : pc::inbox().entries())
            if (in.kind == pc::Input::Key) b.push_back(uint8_t(in.a));
        pc::inbox().entries().clear();
        return b;
    }
    static int stick_reports() {
        int n = 0;
        for (const pc::Input& in : pc::inbox().entries()) n += in.kind == pc::Input::Joy;
        return n;
    }
    host::PadControls pad_;
};

TEST_F(Pad, WhatThePcShowsIsTheScene) {
    const struct {
        Show show;
        host::Scene scene;
    } cases[] = {{Show::Play, host::Scene::Play}, {Show::Pause, host::Scene::Menu}, {Show::Menu, host::Scene::Menu},
                 {Show::Name, host::Scene::Name}, {Show::Text, host::Scene::Menu}};
    for (const auto& c : cases) {
        show(c.show);
        EXPECT_EQ(host::scene_shown(), c.scene) << int(c.show);
    }
    // A band of colour 8 that goes on above the field is not a name field.
    show(Show::Name);
    uint8_t* screen = video_memory(0xA000);
    for (int x = 42; x < 222; ++x) screen[103 * 320 + x] = 8;
    EXPECT_EQ(host::scene_shown(), host::Scene::Menu);
}

TEST_F(Pad, EachButtonGivesOneKeyByScene) {
    const struct {
        Show show;
        PadButton button;
        Bytes make;  // the break is the same with bit 7 set
    } cases[] = {
        {Show::Play, PadButton::A, {0x39}},           {Show::Play, PadButton::Start, {0x19}},
        {Show::Play, PadButton::Back, {0x01}},        {Show::Play, PadButton::Y, {0x3B}},
        {Show::Play, PadButton::X, {0x3C}},           {Show::Play, PadButton::LB, {0x3F}},
        {Show::Play, PadButton::RB, {0x44}},          {Show::Play, PadButton::DpLeft, {0xE0, 0x4B}},
        {Show::Play, PadButton::DpRight, {0xE0, 0x4D}}, {Show::Play, PadButton::DpUp, {0xE0, 0x48}},
        {Show::Play, PadButton::DpDown, {}},          {Show::Play, PadButton::B, {}},
        {Show::Menu, PadButton::A, {0x1C}},           {Show::Menu, PadButton::B, {0x01}},
        {Show::Menu, PadButton::Start, {0x1C}},       {Show::Menu, PadButton::Back, {0x01}},
        {Show::Menu, PadButton::DpDown, {0xE0, 0x50}}, {Show::Menu, PadButton::DpUp, {0xE0, 0x48}},
        {Show::Menu, PadButton::Y, {0x3B}},           {Show::Pause, PadButton::Start, {0x1C}},
        {Show::Pause, PadButton::RB, {0x44}},         {Show::Text, PadButton::A, {0x1C}},
        {Show::Name, PadButton::Start, {0x1C}},       {Show::Name, PadButton::Back, {0x01}},
        {Show::Name, PadButton::Y, {}},               {Show::Name, PadButton::LB, {}},
    };
    for (const auto& c : cases) {
        show(c.show);
        pad_.button(c.button, true);
        EXPECT_EQ(keys(), c.make) << int(c.show) << " " << int(c.button);
        Bytes brk = c.make;
        if (!brk.empty()) brk.back() |= 0x80;
        pad_.button(c.button, false);
        EXPECT_EQ(keys(), brk) << int(c.show) << " " << int(c.button);
    }
}

TEST_F(Pad, AKeyComesUpAsItWentDownAndWhenTheLastHolderLetsGo) {
    show(Show::Play);
    pad_.button(PadButton::A, true);  // fire
    EXPECT_EQ(keys(), Bytes{0x39});
    show(Show::Menu);
    pad_.button(PadButton::A, false);
    EXPECT_EQ(keys(), Bytes{0xB9});  // Space up, not Enter

    // The D-pad and the stick both turn left: one make, one break.
    show(Show::Play);
    pad_.button(PadButton::DpLeft, true);
    pad_.axis(host::PadAxis::LeftX, -0.9);
    pad_.axis(host::PadAxis::LeftX, -1.0);  // still over: nothing new
    EXPECT_EQ(keys(), (Bytes{0xE0, 0x4B}));
    pad_.button(PadButton::DpLeft, false);
    EXPECT_EQ(keys(), Bytes{});
    pad_.axis(host::PadAxis::LeftX, 0.2);
    EXPECT_EQ(keys(), (Bytes{0xE0, 0xCB}));

    // The right trigger thrusts in play; the stick pushed up too.
    pad_.axis(host::PadAxis::RightTrigger, 1.0);
    pad_.axis(host::PadAxis::LeftY, -1.0);
    pad_.axis(host::PadAxis::RightTrigger, 0.0);
    EXPECT_EQ(keys(), (Bytes{0xE0, 0x48}));
    pad_.detach();  // pulled out: what it holds goes up
    EXPECT_EQ(keys(), (Bytes{0xE0, 0xC8}));
}

TEST_F(Pad, ANameIsSpelledWithTheDpad) {
    // Shifted letters come with Shift around them; Backspace is 0Eh.
    const Bytes A = {0x2A, 0x1E, 0x9E, 0xAA}, B = {0x2A, 0x30, 0xB0, 0xAA}, C = {0x2A, 0x2E, 0xAE, 0xAA};
    const Bytes question = {0x2A, 0x35, 0xB5, 0xAA}, blank = {0x39, 0xB9}, bs = {0x0E, 0x8E};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        std::vector<PadButton> presses;
        Bytes typed;
    } cases[] = {
        {{PadButton::DpUp}, A},
        {{PadButton::DpUp, PadButton::DpUp, PadButton::DpUp}, cat({A, bs, B, bs, C})},
        {{PadButton::DpDown}, question},  // down from nothing: the last character
        {{PadButton::DpUp, PadButton::DpDown}, cat({A, bs, question})},
        {{PadButton::DpUp, PadButton::DpRight, PadButton::DpUp}, cat({A, A})},
        {{PadButton::DpUp, PadButton::A, PadButton::DpUp, PadButton::DpUp}, cat({A, A, bs, B})},
        {{PadButton::DpRight}, blank},  // on with nothing chosen: a blank
        {{PadButton::DpUp, PadButton::DpLeft, PadButton::DpUp}, cat({A, bs, A})},
        {{PadButton::B}, bs},
    };
    for (const auto& c : cases) {
        show(Show::Menu);
        pad_.button(PadButton::A, true);  // anything outside the field starts a name afresh
        pad_.button(PadButton::A, false);
        keys();
        show(Show::Name);
        for (PadButton b : c.presses) {
            pad_.button(b, true);
            pad_.button(b, false);
        }
        EXPECT_EQ(keys(), c.typed) << c.presses.size();
    }
    // Every character of the alphabet is one a key types.
    show(Show::Name);
    const size_t n = std::strlen(host::kNameAlphabet);
    for (size_t i = 0; i < n; ++i) {
        pad_.button(PadButton::DpUp, true);
        const Bytes b = keys();
        EXPECT_FALSE(b.empty()) << host::kNameAlphabet[i];
    }
}

TEST_F(Pad, TheRightStickIsThePointerInMenusAndRsItsButton) {
    show(Show::Menu);
    int across = 0, down = 0;
    pc::mouse_screen_mickeys(across, down);
    pad_.tick(0);
    pad_.axis(host::PadAxis::RightX, 1.0);
    pad_.axis(host::PadAxis::RightY, -0.5);
    pad_.tick(500000);  // half a second at full speed: a third of the screen
    pad_.button(PadButton::RS, true);
    pad_.button(PadButton::RS, false);
    std::vector<pc::Input> in = pc::inbox().entries();
    pc::inbox().entries().clear();
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[0].kind, pc::Input::MouseMove);
    EXPECT_NEAR(in[0].a, across / 3, 1);
    EXPECT_NEAR(in[0].b, -down / 6, 1);
    EXPECT_EQ(in[1].kind, pc::Input::MousePress);
    EXPECT_EQ(in[1].a, 1);
    EXPECT_EQ(in[2].a, 0);
    // In play the pointer stands still.
    show(Show::Play);
    pad_.tick(1000000);
    EXPECT_TRUE(pc::inbox().entries().empty());
}

TEST_F(Pad, OnlyTheStickMappingReachesTheGamePort) {
    show(Show::Play);
    pad_.attach();
    pad_.axis(host::PadAxis::LeftX, -1);
    pad_.button(PadButton::A, true);
    EXPECT_EQ(stick_reports(), 0);  // keys: a PC without a stick
    keys();

    host::PadControls stick;
    stick.set_mode(host::PadMode::Stick);
    stick.attach();
    stick.axis(host::PadAxis::LeftX, -1);
    stick.button(PadButton::A, true);
    stick.button(PadButton::B, true);
    ASSERT_EQ(stick_reports(), 4);
    const pc::Input last = pc::inbox().entries().back();
    EXPECT_EQ(last.x, -1.0);
    EXPECT_EQ(last.a, 3);
    EXPECT_EQ(keys(), Bytes{});  // A and B are the stick's buttons, not keys
    stick.button(PadButton::Start, true);  // the rest are keys as with the key mapping
    EXPECT_EQ(keys(), Bytes{0x19});
    stick.detach();
    ASSERT_EQ(stick_reports(), 1);
    EXPECT_EQ(pc::inbox().entries().back().a, 0);  // centred and let go, still there
}

}  // namespace

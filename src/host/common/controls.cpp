// The game pad's mapping.  In play the pad is the ship's controls and the
// hot keys; in menus and dialogs it gives the arrows, Enter and Esc; in a
// name field the D-pad spells the name a character at a time.  A button
// holds down the one key it gave when it went down, whatever the screen
// shows by the time it comes up, and a key that two sources hold (the stick
// and the D-pad) goes up when the last of them lets go.
#include "host/common/controls.h"

#include <cstring>

#include "host/common/keyboard.h"
#include "pc/machine.h"

namespace host {

namespace {

// USB keyboard usages of the keys the pad gives.
enum Usage {
    kP = 19,
    kEnter = 40,
    kEsc = 41,
    kBackspace = 42,
    kSpace = 44,
    kF1 = 58,
    kF2 = 59,
    kF5 = 62,
    kF10 = 67,
    kRight = 79,
    kLeft = 80,
    kDown = 81,
    kUp = 82,
};

const char* const kButtonNames[kPadButtons] = {"a",  "b",    "x",      "y",      "start",   "back", "lb",
                                               "rb", "dpup", "dpdown", "dpleft", "dpright", "rs"};
const char* const kAxisNames[kPadAxes] = {"leftx", "lefty", "lefttrigger", "righttrigger", "rightx", "righty"};

// The right stick pushed all the way takes the pointer across the screen in
// this long.
constexpr double kAcrossSeconds = 1.5;

// The letter or digit a key of the US layout gives unshifted, for the keys
// that the keyboard model places by their character.
int32_t keycode_of(int usage) {
    if (usage >= 4 && usage <= 29) return 'a' + (usage - 4);
    if (usage >= 30 && usage <= 38) return '1' + (usage - 30);
    if (usage == 39) return '0';
    return 0;
}

std::vector<uint8_t> make_of(int usage) { return set1_make(usage, keycode_of(usage)); }

// The key a button gives outside a name field.
int key_of(Scene scene, PadButton b) {
    const bool play = scene == Scene::Play;
    switch (b) {
    case PadButton::A: return play ? kSpace : kEnter;
    case PadButton::B: return play ? 0 : kEsc;
    case PadButton::X: return kF2;
    case PadButton::Y: return kF1;
    case PadButton::Start: return play ? kP : kEnter;
    case PadButton::Back: return kEsc;
    case PadButton::LB: return kF5;
    case PadButton::RB: return kF10;
    case PadButton::DpUp: return kUp;
    case PadButton::DpDown: return play ? 0 : kDown;
    case PadButton::DpLeft: return kLeft;
    case PadButton::DpRight: return kRight;
    case PadButton::RS: return 0;
    }
    return 0;
}

// The name field of the 256-colour screen: 30 character cells of the 6 x 8
// font at column 8, row 14, on background colour 8, with nothing of that
// colour just above it or to its left.  The screens that ask for a name
// show it there; no other screen has such a band.
bool name_field_shown() {
    constexpr int kX = 42, kY = 104, kW = 180, kH = 8, kBackground = 8;
    if (pc::video_mode() != 0x13 || pc::keyboard_hooked()) return false;
    int background = 0;
    for (int y = kY; y < kY + kH; ++y)
        for (int x = kX; x < kX + kW; ++x) background += pc::screen_index(x, y) == kBackground;
    if (background * 2 < kW * kH) return false;
    for (int x = kX; x < kX + kW; x += 6)
        if (pc::screen_index(x, kY - 1) == kBackground) return false;
    for (int y = kY; y < kY + kH; ++y)
        if (pc::screen_index(kX - 1, y) == kBackground) return false;
    return true;
}

}  // namespace

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-'!?";

namespace {

// The index of `name` among `count` names, or -1.
int index_of(const char* const* names, int count, const std::string& name) {
    for (int i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

}  // namespace

bool pad_button_named(const std::string& name, PadButton& out) {
    const int i = index_of(kButtonNames, kPadButtons, name);
    if (i >= 0) out = PadButton(i);
    return i >= 0;
}

bool pad_axis_named(const std::string& name, PadAxis& out) {
    const int i = index_of(kAxisNames, kPadAxes, name);
    if (i >= 0) out = PadAxis(i);
    return i >= 0;
}

Scene scene_shown() {
    if (pc::video_mode() == 0x12 && pc::keyboard_hooked()) return Scene::Play;
    if (name_field_shown()) return Scene::Name;
    return Scene::Menu;
}

void PadControls::send(const std::vector<uint8_t>& bytes) { pc::inbox().key_bytes(bytes); }

void PadControls::press(int source, int usage) {
    release(source);
    if (usage <= 0 || usage > 255) return;
    held_[source].usage = usage;
    if (count_[usage]++ == 0) send(make_of(usage));
}

void PadControls::release(int source) {
    const int usage = held_[source].usage;
    if (!usage) return;
    held_[source].usage = 0;
    if (--count_[usage] == 0) send(set1_break(make_of(usage)));
}

void PadControls::tap(int usage) {
    const std::vector<uint8_t> make = make_of(usage);
    send(make);
    send(set1_break(make));
}

void PadControls::tap_char(char c) {
    uint8_t code = 0;
    bool shift = false;
    if (!set1_char(c, code, shift)) return;
    std::vector<uint8_t> bytes;
    if (shift) bytes.push_back(0x2A);
    bytes.push_back(code);
    bytes.push_back(uint8_t(code | 0x80));
    if (shift) bytes.push_back(0xAA);
    send(bytes);
}

// Up and down change the character at the cursor: the one typed there goes
// (Backspace) and the next or the one before takes its place.
void PadControls::name_step(int by) {
    const int n = int(std::strlen(kNameAlphabet));
    if (name_index_ >= 0) {
        tap(kBackspace);
        name_index_ = (name_index_ + by + n) % n;
    } else {
        name_index_ = by > 0 ? 0 : n - 1;
    }
    tap_char(kNameAlphabet[name_index_]);
}

void PadControls::name_key(PadButton b) {
    switch (b) {
    case PadButton::DpUp: name_step(1); break;
    case PadButton::DpDown: name_step(-1); break;
    case PadButton::DpRight:
    case PadButton::A:
        // On to the next character; with none chosen here, a blank.
        if (name_index_ < 0) tap_char(' ');
        name_index_ = -1;
        break;
    case PadButton::DpLeft:
    case PadButton::B:
        tap(kBackspace);
        name_index_ = -1;
        break;
    default: break;
    }
}

void PadControls::report_stick() {
    if (mode_ != PadMode::Stick) return;
    stick_attached_ = true;
    pc::inbox().joy_input(stick_x_, stick_y_, stick_buttons_);
}

void PadControls::attach() {
    if (mode_ == PadMode::Stick && !stick_attached_) report_stick();
}

void PadControls::detach() {
    for (int s = 0; s < kSources; ++s) release(s);
    name_index_ = -1;
    if (stick_attached_) {
        stick_x_ = stick_y_ = 0;
        stick_buttons_ = 0;
        report_stick();  // centred and let go, still plugged in as far as the game knows
    }
}

void PadControls::button(PadButton b, bool down) {
    const int source = int(b);
    if (b == PadButton::RS) {
        pc::inbox().mouse_press(down ? 1u : 0u);
        return;
    }
    if (mode_ == PadMode::Stick && (b == PadButton::A || b == PadButton::B)) {
        const unsigned bit = b == PadButton::A ? 1u : 2u;
        stick_buttons_ = down ? (stick_buttons_ | bit) : (stick_buttons_ & ~bit);
        report_stick();
        return;
    }
    if (!down) {
        release(source);
        return;
    }
    const Scene scene = scene_shown();
    if (scene != Scene::Name) {
        name_index_ = -1;
        press(source, key_of(scene, b));
        return;
    }
    if (b == PadButton::Start || b == PadButton::Back) {
        press(source, key_of(scene, b));
        return;
    }
    name_key(b);
}

// A direction of the left stick or the trigger comes on or goes off.
void PadControls::direction(int source, bool on, Scene scene) {
    static const PadButton like[] = {PadButton::DpLeft, PadButton::DpRight, PadButton::DpUp, PadButton::DpDown};
    if (!on) {
        release(source);
        return;
    }
    if (source == kTrigger) {
        if (scene == Scene::Play) press(source, kUp);
        return;
    }
    const PadButton b = like[source - kAxisLeft];
    if (scene == Scene::Name) {
        name_key(b);
        return;
    }
    name_index_ = -1;
    press(source, key_of(scene, b));
}

void PadControls::axis(PadAxis a, double value) {
    if (!(value >= -1.0)) value = -1.0;  // NaN too
    if (value > 1.0) value = 1.0;
    if (mode_ == PadMode::Stick && (a == PadAxis::LeftX || a == PadAxis::LeftY)) {
        (a == PadAxis::LeftX ? stick_x_ : stick_y_) = value;
        report_stick();
        return;
    }
    // A direction is on past half the travel; it only changes on crossing
    // that line, so that a stick held over sends its key once.
    auto set = [&](int source, bool on) {
        if (on == active_[source - kAxisLeft]) return;
        active_[source - kAxisLeft] = on;
        direction(source, on, scene_shown());
    };
    switch (a) {
    case PadAxis::LeftX:
        set(kAxisLeft, value < -0.5);
        set(kAxisRight, value > 0.5);
        break;
    case PadAxis::LeftY:
        set(kAxisUp, value < -0.5);
        set(kAxisDown, value > 0.5);
        break;
    case PadAxis::RightTrigger: set(kTrigger, value > 0.5); break;
    case PadAxis::LeftTrigger: break;
    case PadAxis::RightX: pointer_x_ = value; break;
    case PadAxis::RightY: pointer_y_ = value; break;
    }
}

void PadControls::tick(int64_t now_us) {
    // A hundred steps a second at most.
    if (last_tick_ >= 0 && now_us >= last_tick_ && now_us - last_tick_ < 10000) return;
    const int64_t last = last_tick_;
    last_tick_ = now_us;
    if ((pointer_x_ == 0 && pointer_y_ == 0) || last < 0 || now_us <= last) return;
    if (scene_shown() != Scene::Menu) return;
    int across = 0, down = 0;
    pc::mouse_screen_mickeys(across, down);
    const double seconds = double(now_us - last) / 1e6;
    carry_x_ += pointer_x_ * across * seconds / kAcrossSeconds;
    carry_y_ += pointer_y_ * down * seconds / kAcrossSeconds;
    const int dx = int(carry_x_), dy = int(carry_y_);
    if (dx == 0 && dy == 0) return;
    carry_x_ -= dx;
    carry_y_ -= dy;
    pc::inbox().mouse_move(dx, dy);
}

}  // namespace host

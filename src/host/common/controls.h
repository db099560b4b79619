// A game pad as the PC's keyboard or stick, the same for every host.  What a
// button means depends on what the program is doing, and the host tells that
// only from what the PC shows (`scene_shown`): the video mode, whether the
// program's own keyboard handler is installed, and the name field of the
// 256-colour screen.  Touch controls map onto the same buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class PadMode {
    Keys,   // the pad drives the keyboard; the game port has no stick
    Stick,  // the left stick and A, B are the PC's stick; the rest are keys
};

// RS is the right stick pressed in; the right stick is the mouse pointer in
// menus and RS its left button.
enum class PadButton { A, B, X, Y, Start, Back, LB, RB, DpUp, DpDown, DpLeft, DpRight, RS };
constexpr int kPadButtons = 13;
enum class PadAxis { LeftX, LeftY, LeftTrigger, RightTrigger, RightX, RightY };
constexpr int kPadAxes = 6;

// The names scripts and journals use ("a", "start", "dpup", "leftx", ...).
bool pad_button_named(const std::string& name, PadButton& out);
bool pad_axis_named(const std::string& name, PadAxis& out);

// What the PC shows, as far as the pad cares.
enum class Scene {
    Play,  // the 640 x 480 screen with the program's keyboard handler in
    Name,  // a name field of the 256-colour screen, waiting for a name
    Menu,  // anything else: the title, menus, dialogs, the pause, text mode
};
Scene scene_shown();

// The characters that up and down step through in a name, in order.
extern const char kNameAlphabet[];

class PadControls {
public:
    void set_mode(PadMode mode) { mode_ = mode; }
    PadMode mode() const { return mode_; }

    // A pad is there: with the stick mapping the game port has a stick from
    // now on, centred.
    void attach();
    // The pad is gone: every key it holds goes up and the stick centres.
    void detach();

    void button(PadButton b, bool down);
    // -1 (left, up) .. 1 (right, down); the triggers 0 .. 1.
    void axis(PadAxis a, double value);
    // The host's time goes on (microseconds): a right stick held over moves
    // the pointer in menus by how far it is pushed and how long.
    void tick(int64_t now_us);

private:
    // What one source (a button, a direction of an axis) holds down.
    struct Held {
        int usage = 0;  // a USB keyboard usage, 0 for none
    };
    enum Source { kAxisLeft = kPadButtons, kAxisRight, kAxisUp, kAxisDown, kTrigger, kSources };

    void press(int source, int usage);
    void release(int source);
    void tap_char(char c);
    void tap(int usage);
    void name_step(int by);
    void name_key(PadButton b);
    void direction(int source, bool on, Scene scene);
    void report_stick();
    void send(const std::vector<uint8_t>& bytes);

    PadMode mode_ = PadMode::Keys;
    Held held_[kSources];
    int count_[256] = {};  // sources holding each usage down
    bool active_[kSources - kAxisLeft] = {};  // the axes' directions that are on
    double stick_x_ = 0, stick_y_ = 0;
    unsigned stick_buttons_ = 0;
    bool stick_attached_ = false;
    int name_index_ = -1;  // the letter typed at the cursor, -1 for none yet
    double pointer_x_ = 0, pointer_y_ = 0;  // the right stick
    double carry_x_ = 0, carry_y_ = 0;      // motion not yet a whole mickey
    int64_t last_tick_ = -1;
};

}  // namespace host

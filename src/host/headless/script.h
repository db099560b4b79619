// The headless host's input script: one command a line, read whole before the
// run starts, turned into a timeline of events on the machine clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/controls.h"

namespace host {

// Set-1 make code of a key name ("a", "f1", "up", "rctrl" ...), E0h prefix
// included for the grey keys.  Empty for a name that is not known.
std::vector<uint8_t> key_make(const std::string& name);
// The break code: the make code with bit 7 set, after the same prefix.
std::vector<uint8_t> key_break(const std::vector<uint8_t>& make);

struct ScriptEvent {
    enum Kind { Key, MouseMove, MouseButton, JoyMove, JoyButton, PadButton, PadAxis, Shot, Exit };
    uint64_t at = 0;              // machine time, in PIT clocks from the start
    Kind kind = Key;
    int line = 0;                 // script line it came from
    std::vector<uint8_t> bytes;   // Key: scan code bytes to send
    int x = 0, y = 0;             // MouseMove: the motion in mickeys
    double jx = 0, jy = 0;        // JoyMove; PadAxis: the value in jx
    unsigned mask = 0;            // MouseButton / JoyButton: the button's bit; PadButton / PadAxis: which
    bool down = false;            // MouseButton / JoyButton / PadButton
    std::string name;             // Shot: file name
    bool mono = false;            // Shot: of the monochrome monitor
};

struct Script {
    std::vector<ScriptEvent> events;  // in the order they happen
    uint64_t end = 0;                 // machine time when the script is over
    bool has_exit = false;            // ends with an explicit `exit`
    bool uses_stick = false;          // has `joy` or `joybutton` lines
};

// Parses a whole script.  On a bad line returns false with `error` naming the
// line ("LINE: what is wrong").
bool parse_script(const std::string& text, Script& out, std::string& error);

// Reads and parses a script file (a regular file of at most kInputFileLimit
// bytes, see host/common/input_file.h); errors name the file and the line.
bool load_script(const std::string& path, Script& out, std::string& error);

// What the timeline drives.  The headless host passes it on to the machine;
// tests record it.
class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    virtual void key_byte(uint8_t code) = 0;
    // A motion of dx, dy mickeys (0, 0 for a button alone), then the
    // buttons held.
    virtual void mouse(int dx, int dy, unsigned buttons) = 0;
    virtual void joy(double x, double y, unsigned buttons) = 0;
    // The game pad, which the sink maps as the host's pad would.
    virtual void pad_button(host::PadButton, bool) {}
    virtual void pad_axis(host::PadAxis, double) {}
    // A screenshot of the screen, or of the monochrome monitor when `mono`.
    virtual void shot(const std::string& name, bool mono) = 0;
    virtual void close() = 0;
};

// Plays a script against the clock: every event whose time has come runs,
// in order, with the mouse and stick state kept between events.
class ScriptPlayer {
public:
    void load(Script script) {
        script_ = std::move(script);
        next_ = 0;
    }
    // Runs the events due at `clock`.  Returns false once `exit` has run.
    bool run_due(uint64_t clock, ScriptSink& sink);
    // Machine time of the next event, or UINT64_MAX when none is left.
    uint64_t next_time() const;
    const Script& script() const { return script_; }

private:
    Script script_;
    size_t next_ = 0;
    bool stopped_ = false;
    unsigned mouse_buttons_ = 0;
    double joy_x_ = 0, joy_y_ = 0;
    unsigned joy_buttons_ = 0;
    bool stick_attached_ = false;
};

}  // namespace host

// The input script: parsing into a timeline and playing it on the machine clock.
#include "host/headless/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "host/common/input_file.h"
#include "host/common/keyboard.h"
#include "pc/machine.h"

namespace host {

namespace {

// Turns script text into a time-ordered list of events and plays that list into a sink as the
// machine clock advances. Parsing walks the lines with a running time that `wait` alone moves on,
// checks each argument with the small parsers and key tables here, then sorts what it gathered.
// The player keeps an index into the sorted list: run_due delivers what has fallen due, and
// next_time tells the caller when there is more to do. Button and stick events carry only a
// change, so the player holds the full state and passes that on.
struct KeyName {
    // Kept in lower case, because key_make lowers the name it is given before comparing.
    const char* name;
    // Stays below 0x80: key_break forms the release by setting bit 7.
    uint8_t code;
    bool grey;  // sent with the E0h prefix
};

// Scan code set 1, by the names a script may use.
const KeyName kKeys[] = {
    {"esc", 0x01, false},       {"1", 0x02, false},        {"2", 0x03, false},         {"3", 0x04, false},
    {"4", 0x05, false},         {"5", 0x06, false},        {"6", 0x07, false},         {"7", 0x08, false},
    {"8", 0x09, false},         {"9", 0x0A, false},        {"0", 0x0B, false},         {"minus", 0x0C, false},
    {"equals", 0x0D, false},    {"backspace", 0x0E, false}, {"tab", 0x0F, false},      {"q", 0x10, false},
    {"w", 0x11, false},         {"e", 0x12, false},        {"r", 0x13, false},         {"t", 0x14, false},
    {"y", 0x15, false},         {"u", 0x16, false},        {"i", 0x17, false},         {"o", 0x18, false},
    {"p", 0x19, false},         {"enter", 0x1C, false},    {"ctrl", 0x1D, false},      {"a", 0x1E, false},
    {"s", 0x1F, false},         {"d", 0x20, false},        {"f", 0x21, false},         {"g", 0x22, false},
    {"h", 0x23, false},         {"j", 0x24, false},        {"k", 0x25, false},         {"l", 0x26, false},
    {"semicolon", 0x27, false}, {"apostrophe", 0x28, false}, {"shift", 0x2A, false},   {"z", 0x2C, false},
    {"x", 0x2D, false},         {"c", 0x2E, false},        {"v", 0x2F, false},         {"b", 0x30, false},
    {"n", 0x31, false},         {"m", 0x32, false},        {"comma", 0x33, false},     {"period", 0x34, false},
    {"slash", 0x35, false},     {"rshift", 0x36, false},   {"alt", 0x38, false},       {"space", 0x39, false},
    {"f1", 0x3B, false},        {"f2", 0x3C, false},       {"f3", 0x3D, false},        {"f4", 0x3E, false},
    {"f5", 0x3F, false},        {"f6", 0x40, false},       {"f7", 0x41, false},        {"f8", 0x42, false},
    {"f9", 0x43, false},        {"f10", 0x44, false},      {"scrolllock", 0x46, false}, {"f11", 0x57, false},
    {"f12", 0x58, false},       {"rctrl", 0x1D, true},     {"ralt", 0x38, true},       {"home", 0x47, true},
    {"up", 0x48, true},         {"pgup", 0x49, true},      {"left", 0x4B, true},       {"right", 0x4D, true},
    {"end", 0x4F, true},        {"down", 0x50, true},      {"pgdn", 0x51, true},       {"insert", 0x52, true},
    {"delete", 0x53, true},
};

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 0x7F
    // can be; hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// A plain decimal number (digits with at most one point), no sign.
bool parse_decimal(const std::string& s, double& v) {
    // Screens the text before strtod sees it, since strtod alone would also take signs, exponents,
    // hex, "inf" and "nan". "5." and ".5" pass; "." has no digit and fails.
    if (s.empty()) return false;
    bool digit = false, point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    // A huge run of digits can come back as infinity; both callers have an upper limit that
    // refuses it.
    v = std::strtod(s.c_str(), nullptr);
    return true;
}

bool parse_int(const std::string& s, int lo, int hi, int& v) {
    // An optional minus sign, then at most six digits.
    const bool negative = !s.empty() && s[0] == '-';
    const std::string digits = negative ? s.substr(1) : s;
    // Six digits keep `n` at 999999 or less, so the sum below cannot overflow before the range is
    // checked. A lone "-" ends here as well.
    if (digits.empty() || digits.size() > 6) return false;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    if (n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

// A stick axis as a percentage of its travel, 0 (left or up) to 100 (right
// or down), as the machine's -1 .. 1.
bool parse_travel(const std::string& s, double& v) {
    if (!parse_decimal(s, v) || v > 100.0) return false;
    // 0 becomes -1, 25 becomes -0.5, 50 the centre at 0, and 100 becomes 1.
    v = v / 50.0 - 1.0;
    return true;
}

// "500ms", "2s", "1.5s", "18ticks" as PIT clocks.
bool parse_duration(const std::string& s, uint64_t& clocks) {
    // Finds where the number stops: "1.5s" splits into "1.5" and "s". A number with no unit is
    // refused further down, as is a unit with no number.
    size_t unit = 0;
    while (unit < s.size() && (std::isdigit(static_cast<unsigned char>(s[unit])) || s[unit] == '.')) ++unit;
    double v = 0;
    if (!parse_decimal(s.substr(0, unit), v)) return false;
    const std::string u = lower(s.substr(unit));
    double seconds;
    if (u == "ms") {
        seconds = v / 1000.0;
    } else if (u == "s") {
        seconds = v;
    } else if (u == "ticks" || u == "tick") {
        seconds = v * 65536.0 / static_cast<double>(pc::kPitHz);
    } else {
        return false;
    }
    // Tested while still a double, so that the conversion to an integer below stays in range. The
    // limit is seven days for a single duration.
    if (seconds > 7 * 86400.0) return false;
    if (u == "ticks" || u == "tick") {
        // Ticks are converted straight from the count, not by way of `seconds`, so no rounding
        // creeps in: 18 ticks are exactly 18 * 65536 = 1179648 clocks.
        clocks = static_cast<uint64_t>(std::llround(v * 65536.0));
    } else {
        clocks = static_cast<uint64_t>(std::llround(seconds * static_cast<double>(pc::kPitHz)));
    }
    return true;
}

// A screenshot name is a plain file name in the output folder: no folders,
// nothing hidden, ending in .png.
bool good_shot_name(const std::string& n) {
    // Five characters are the least that leave one in front of ".png".
    if (n.size() < 5 || n.size() > 200) return false;
    if (lower(n.substr(n.size() - 4)) != ".png") return false;
    if (n[0] == '.' || n[0] == '-') return false;
    for (char c : n) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Neither slash nor backslash is in the set, which is what keeps the name inside one
        // folder; two dots in a row, as in "a..png", are then just part of the name.
        if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

// ---- The verbs ---------------------------------------------------------------

// The parse of one script: its clock, the events made so far and where the
// errors go.
struct Parse {
    Parse(Script& script, std::string& message) : out(script), error(message) {}
    Script& out;
    std::string& error;
    int line_no = 0;
    uint64_t now = 0;
    uint64_t last = 0;     // latest event time
    bool ended = false;    // `exit` has been read
    std::vector<ScriptEvent> events;

    // A new event of `kind` at the current time.
    ScriptEvent event(ScriptEvent::Kind kind) const {
        ScriptEvent ev;
        ev.kind = kind;
        ev.at = now;
        return ev;
    }
    // An event of the current line; after `exit` it is checked but dropped.
    void add(ScriptEvent ev) {
        ev.line = line_no;
        last = std::max(last, ev.at);
        if (!ended) events.push_back(std::move(ev));
    }
    // The error of the current line; always false.
    bool bad(const std::string& what) {
        error = std::to_string(line_no) + ": " + what;
        return false;
    }
};

// One line: its command in lower case, the line from the command on, and
// its words without the comment.
struct Line {
    const std::string& command;
    const std::string& rest;
    std::vector<std::string> w;
    bool args(size_t n) const { return w.size() == n + 1; }
};

// A key or a button let go this long after it went down.
constexpr uint64_t kReleaseDelay = pc::ms_to_clocks(30);

bool verb_wait(Parse& p, const Line& l) {
    uint64_t d = 0;
    if (!l.args(1) || !parse_duration(l.w[1], d)) return p.bad("wait needs a time such as 500ms, 2s or 18ticks");
    p.now += d;
    return true;
}

// `key` (down, and up a moment later), `down` and `up`.
bool key_verb(Parse& p, const Line& l, bool press, bool release) {
    if (!l.args(1)) return p.bad(l.command + " needs one key name");
    const std::vector<uint8_t> make = key_make(l.w[1]);
    if (make.empty()) return p.bad("unknown key '" + l.w[1] + "'");
    ScriptEvent ev = p.event(ScriptEvent::Key);
    if (press) {
        ev.bytes = make;
        p.add(ev);
        ev.at = p.now + (release ? kReleaseDelay : 0);
    }
    if (release) {
        ev.bytes = key_break(make);
        p.add(ev);
    }
    return true;
}
bool verb_key(Parse& p, const Line& l) { return key_verb(p, l, true, true); }
bool verb_down(Parse& p, const Line& l) { return key_verb(p, l, true, false); }
bool verb_up(Parse& p, const Line& l) { return key_verb(p, l, false, true); }

// `type` takes the rest of the line as it stands, '#' included: each
// character down and up at once, Shift around it where it needs one.
bool verb_type(Parse& p, const Line& l) {
    if (l.rest.size() <= 5) return p.bad("type needs text");
    const std::string text_part = l.rest.substr(5);
    for (char c : text_part) {
        uint8_t code;
        bool shift;
        if (!set1_char(c, code, shift)) return p.bad(std::string("type cannot type '") + c + "'");
        ScriptEvent ev = p.event(ScriptEvent::Key);
        if (shift) ev.bytes.push_back(0x2A);
        ev.bytes.push_back(code);
        ev.bytes.push_back(static_cast<uint8_t>(code | 0x80));
        if (shift) ev.bytes.push_back(0xAA);
        p.add(ev);
    }
    return true;
}

bool verb_mouse(Parse& p, const Line& l) {
    ScriptEvent ev = p.event(ScriptEvent::MouseMove);
    if (!l.args(2) || !parse_int(l.w[1], -32768, 32767, ev.x) || !parse_int(l.w[2], -32768, 32767, ev.y))
        return p.bad("mouse needs a motion DX DY in mickeys (-32768 to 32767)");
    p.add(ev);
    return true;
}

// A mouse button event at the current time for the button named `name`;
// false with the error for a name that is none.
bool mouse_button(Parse& p, const std::string& name, ScriptEvent& ev) {
    const std::string b = lower(name);
    ev = p.event(ScriptEvent::MouseButton);
    ev.mask = b == "left" || b == "1" ? 1u : b == "right" || b == "2" ? 2u : b == "middle" || b == "3" ? 4u : 0u;
    if (!ev.mask) return p.bad("unknown mouse button '" + name + "'");
    return true;
}

// The third word of a button line: `down` or `up`, in any case.
bool down_or_up(Parse& p, const Line& l, bool& down) {
    const std::string d = lower(l.w[2]);
    if (d != "down" && d != "up") return p.bad(l.command + " needs down or up");
    down = d == "down";
    return true;
}

// A button event down now and up a moment later.
bool press_and_release(Parse& p, ScriptEvent ev) {
    ev.down = true;
    p.add(ev);
    ev.at = p.now + kReleaseDelay;
    ev.down = false;
    p.add(ev);
    return true;
}

bool verb_click(Parse& p, const Line& l) {
    if (!l.args(1)) return p.bad("click needs left, right or middle");
    ScriptEvent ev;
    if (!mouse_button(p, l.w[1], ev)) return false;
    return press_and_release(p, ev);
}

bool verb_button(Parse& p, const Line& l) {
    if (!l.args(2)) return p.bad("button needs left|right|middle and down|up");
    ScriptEvent ev;
    if (!mouse_button(p, l.w[1], ev)) return false;
    if (!down_or_up(p, l, ev.down)) return false;
    p.add(ev);
    return true;
}

bool verb_joy(Parse& p, const Line& l) {
    ScriptEvent ev = p.event(ScriptEvent::JoyMove);
    if (!l.args(2) || !parse_travel(l.w[1], ev.jx) || !parse_travel(l.w[2], ev.jy))
        return p.bad("joy needs X and Y from 0 to 100 (percent of the stick's travel)");
    p.out.uses_stick = true;
    p.add(ev);
    return true;
}

bool verb_joybutton(Parse& p, const Line& l) {
    int n = 0;
    if (!l.args(2) || !parse_int(l.w[1], 1, 4, n)) return p.bad("joybutton needs a button 1-4 and down or up");
    ScriptEvent ev = p.event(ScriptEvent::JoyButton);
    if (!down_or_up(p, l, ev.down)) return false;
    ev.mask = 1u << (n - 1);
    p.out.uses_stick = true;
    p.add(ev);
    return true;
}

// `pad BUTTON down|up`, `pad BUTTON` (down, and up a moment later) and
// `pad AXIS VALUE` (-1 to 1): the game pad, through the pad's mapping as the
// run goes.
bool verb_pad(Parse& p, const Line& l) {
    const char* usage = "pad needs a button (a, b, x, y, start, back, lb, rb, dpup, dpdown, dpleft, dpright) "
                        "with down or up, or an axis (leftx, lefty, lefttrigger, righttrigger) and a value from -1 to 1";
    if (l.w.size() < 2 || l.w.size() > 3) return p.bad(usage);
    const std::string name = lower(l.w[1]);
    PadButton b;
    PadAxis a;
    if (pad_button_named(name, b)) {
        ScriptEvent ev = p.event(ScriptEvent::PadButton);
        ev.mask = unsigned(b);
        if (l.args(1)) return press_and_release(p, ev);
        if (!down_or_up(p, l, ev.down)) return false;
        p.add(ev);
        return true;
    }
    if (!pad_axis_named(name, a) || !l.args(2)) return p.bad(usage);
    const std::string& v = l.w[2];
    const bool negative = !v.empty() && v[0] == '-';
    double value = 0;
    if (!parse_decimal(negative ? v.substr(1) : v, value) || value > 1.0) return p.bad(usage);
    ScriptEvent ev = p.event(ScriptEvent::PadAxis);
    ev.mask = unsigned(a);
    ev.jx = negative ? -value : value;
    p.add(ev);
    return true;
}

// `shot NAME` takes the screen, `shot mono NAME` the monochrome monitor.
bool verb_shot(Parse& p, const Line& l) {
    const bool mono = l.w.size() == 3 && lower(l.w[1]) == "mono";
    const size_t at = mono ? 2 : 1;
    if (!l.args(at) || !good_shot_name(l.w[at]))
        return p.bad("shot needs a file name such as title.png (letters, digits, '-', '_', '.'), "
                     "after 'mono' for the monochrome monitor");
    ScriptEvent ev = p.event(ScriptEvent::Shot);
    ev.name = l.w[at];
    ev.mono = mono;
    p.add(ev);
    return true;
}

// The first `exit` ends the script; what follows is checked but never runs.
bool verb_exit(Parse& p, const Line& l) {
    if (!l.args(0)) return p.bad("exit takes nothing after it");
    ScriptEvent ev = p.event(ScriptEvent::Exit);
    if (!p.ended) {
        p.add(ev);
        p.out.has_exit = true;
        p.out.end = p.now;
    }
    p.ended = true;
    return true;
}

using Verb = bool (*)(Parse&, const Line&);

struct VerbName {
    const char* name;
    Verb run;
};

const VerbName kVerbs[] = {
    {"wait", verb_wait},   {"key", verb_key},     {"down", verb_down},           {"up", verb_up},
    {"type", verb_type},   {"mouse", verb_mouse}, {"click", verb_click},         {"button", verb_button},
    {"joy", verb_joy},     {"shot", verb_shot},   {"joybutton", verb_joybutton}, {"exit", verb_exit},
    {"pad", verb_pad},
};

// The verb of a command in lower case, or null.
Verb find_verb(const std::string& command) {
    for (const VerbName& v : kVerbs)
        if (command == v.name) return v.run;
    return nullptr;
}

}  // namespace

std::vector<uint8_t> key_make(const std::string& name) {
    const std::string n = lower(name);
    for (const KeyName& k : kKeys) {
        if (n == k.name) {
            // "rctrl" gives E0 1D where "ctrl" gives 1D alone: the prefix is all that tells the
            // two keys apart.
            if (k.grey) return {0xE0, k.code};
            return {k.code};
        }
    }
    return {};
}

std::vector<uint8_t> key_break(const std::vector<uint8_t>& make) {
    std::vector<uint8_t> b = make;
    // Only the last byte changes, so E0 48 becomes E0 C8 with its prefix intact. An empty code
    // stays empty, as back() needs an element.
    if (!b.empty()) b.back() |= 0x80;
    return b;
}

bool parse_script(const std::string& text, Script& out, std::string& error) {
    out = Script{};
    Parse p{out, error};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++p.line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t\v\f");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string rest = line.substr(start);
        const std::string command = lower(rest.substr(0, rest.find_first_of(" \t\v\f")));
        std::string body = rest;
        const size_t hash = body.find('#');
        if (hash != std::string::npos) body = body.substr(0, hash);
        const Line l{command, rest, split(body)};
        const Verb verb = find_verb(command);
        if (!verb) return p.bad("unknown command '" + command + "'");
        if (!verb(p, l)) return false;
    }
    // Releases that fall due after a later command keep the time order.
    std::stable_sort(p.events.begin(), p.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    out.events = std::move(p.events);
    if (!out.has_exit) out.end = std::max(p.now, p.last);
    return true;
}

bool load_script(const std::string& path, Script& out, std::string& error) {
    std::string text, why;
    if (!read_input_file(path, kInputFileLimit, text, why)) {
        error = path + ": cannot read the script: " + why;
        return false;
    }
    if (!parse_script(text, out, error)) {
        error = path + ":" + error;
        return false;
    }
    return true;
}

bool ScriptPlayer::run_due(uint64_t clock, ScriptSink& sink) {
    // A script that uses the stick has one plugged in, centred, from the
    // start; any other runs with no stick, as a PC without one.
    if (script_.uses_stick && !stick_attached_ && !stopped_) {
        stick_attached_ = true;
        sink.joy(joy_x_, joy_y_, joy_buttons_);
    }
    while (!stopped_ && next_ < script_.events.size() && script_.events[next_].at <= clock) {
        const ScriptEvent& ev = script_.events[next_++];
        switch (ev.kind) {
        case ScriptEvent::Key:
            for (uint8_t b : ev.bytes) sink.key_byte(b);
            break;
        case ScriptEvent::MouseMove:
            sink.mouse(ev.x, ev.y, mouse_buttons_);
            break;
        case ScriptEvent::MouseButton:
            mouse_buttons_ = ev.down ? (mouse_buttons_ | ev.mask) : (mouse_buttons_ & ~ev.mask);
            sink.mouse(0, 0, mouse_buttons_);
            break;
        case ScriptEvent::JoyMove:
            joy_x_ = ev.jx;
            joy_y_ = ev.jy;
            sink.joy(joy_x_, joy_y_, joy_buttons_);
            break;
        case ScriptEvent::JoyButton:
            joy_buttons_ = ev.down ? (joy_buttons_ | ev.mask) : (joy_buttons_ & ~ev.mask);
            sink.joy(joy_x_, joy_y_, joy_buttons_);
            break;
        case ScriptEvent::PadButton:
            sink.pad_button(PadButton(ev.mask), ev.down);
            break;
        case ScriptEvent::PadAxis:
            sink.pad_axis(PadAxis(ev.mask), ev.jx);
            break;
        case ScriptEvent::Shot:
            sink.shot(ev.name, ev.mono);
            break;
        case ScriptEvent::Exit:
            stopped_ = true;
            sink.close();
            break;
        }
    }
    return !stopped_;
}

uint64_t ScriptPlayer::next_time() const {
    if (stopped_) return UINT64_MAX;
    // Plugging in the stick counts as work due at once, even when the first event is far off, so a
    // caller that waits for this time does not attach it late.
    if (script_.uses_stick && !stick_attached_) return 0;
    if (next_ >= script_.events.size()) return UINT64_MAX;
    return script_.events[next_].at;
}

}  // namespace host

// The headless input script: key names, parsing into a timeline, and playing
// the timeline against the machine clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "pc/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each case goes both ways: the name must give the make bytes, and the make bytes must give the
// break bytes. A name that is not known gives an empty vector, so the caller tells failure by
// emptiness alone.
TEST(KeyNames, ScanCodes) {
    struct Case {
        const char* name;
        Bytes make;
    };
    // The keys that expect two bytes carry the E0 prefix, as the arrows do. The upper-case ESC at
    // the end holds the lookup to ignoring case.
    const Case cases[] = {
        {"a", {0x1E}},         {"z", {0x2C}},          {"q", {0x10}},         {"1", {0x02}},
        {"0", {0x0B}},         {"enter", {0x1C}},      {"esc", {0x01}},       {"space", {0x39}},
        {"backspace", {0x0E}}, {"tab", {0x0F}},        {"f1", {0x3B}},        {"f10", {0x44}},
        {"f11", {0x57}},       {"f12", {0x58}},        {"ctrl", {0x1D}},      {"alt", {0x38}},
        {"shift", {0x2A}},     {"rshift", {0x36}},     {"scrolllock", {0x46}}, {"semicolon", {0x27}},
        {"apostrophe", {0x28}}, {"comma", {0x33}},     {"period", {0x34}},    {"slash", {0x35}},
        {"minus", {0x0C}},     {"equals", {0x0D}},     {"up", {0xE0, 0x48}},  {"down", {0xE0, 0x50}},
        {"left", {0xE0, 0x4B}}, {"right", {0xE0, 0x4D}}, {"home", {0xE0, 0x47}}, {"end", {0xE0, 0x4F}},
        {"pgup", {0xE0, 0x49}}, {"pgdn", {0xE0, 0x51}}, {"insert", {0xE0, 0x52}}, {"delete", {0xE0, 0x53}},
        {"rctrl", {0xE0, 0x1D}}, {"ralt", {0xE0, 0x38}}, {"ESC", {0x01}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::key_make(c.name), c.make) << c.name;
        // A break code is the make code with the top bit of its last byte set, and an E0 prefix
        // stays as it is: up is E0 48 when pressed and E0 C8 when let go.
        Bytes brk = c.make;
        brk.back() |= 0x80;
        EXPECT_EQ(host::key_break(c.make), brk) << c.name;
    }
    // Near misses must not match: the left shift is plain "shift", the escape key is "esc", and
    // the function keys stop at f12.
    for (const char* bad : {"", "f13", "lshift", "escape", "aa", "grave"}) {
        EXPECT_TRUE(host::key_make(bad).empty()) << bad;
    }
}

// A recording of what a timeline sends, one text a call.
class Recorder : public host::ScriptSink {
public:
    // Entries pile up until the caller clears them. play() empties the log before each time it
    // runs, while RunsOnlyWhatIsDue lets it grow to see the whole order.
    std::vector<std::string> log;
    // Called once for each byte, so an extended key leaves two entries for a press and two for a
    // release.
    void key_byte(uint8_t code) override {
        char b[16];
        std::snprintf(b, sizeof b, "k%02X", code);
        log.push_back(b);
    }
    // The buttons are a mask of all that are down, not the one that changed: with 1 and 2 held it
    // is 3, and letting go of 1 leaves 2.
    void mouse(int dx, int dy, unsigned buttons) override {
        log.push_back("m" + std::to_string(dx) + "," + std::to_string(dy) + "," + std::to_string(buttons));
    }
    // The position arrives on a scale of -1 to 1, while a script line gives 0 to 100: 75 becomes
    // 0.50 and 12.5 becomes -0.75. Two decimals keep the expected texts exact.
    void joy(double x, double y, unsigned buttons) override {
        char b[64];
        std::snprintf(b, sizeof b, "j%.2f,%.2f,%u", x, y, buttons);
        log.push_back(b);
    }
    // The button is logged by its enumerator's number, so the expected texts rest on the order of
    // the enum: a is 0, rb 7 and dpright 11. Reordering it changes them.
    void pad_button(host::PadButton b, bool down) override {
        log.push_back("p" + std::to_string(int(b)) + (down ? " down" : " up"));
    }
    void pad_axis(host::PadAxis a, double v) override {
        char b[64];
        std::snprintf(b, sizeof b, "a%d %.2f", int(a), v);
        log.push_back(b);
    }
    void shot(const std::string& name, bool mono) override { log.push_back(std::string(mono ? "shot mono " : "shot ") + name); }
    void close() override { log.push_back("close"); }
};

// Runs a whole script and returns what it sent, each with its time in ms.
std::vector<std::string> play(const std::string& text, uint64_t* end = nullptr) {
    host::Script s;
    std::string error;
    // A parse error fails the test but does not stop it; what follows plays whatever the script
    // then holds.
    EXPECT_TRUE(host::parse_script(text, s, error)) << error;
    if (end) *end = s.end;
    host::ScriptPlayer p;
    p.load(s);
    Recorder r;
    std::vector<std::string> timed;
    for (;;) {
        const uint64_t t = p.next_time();
        // UINT64_MAX means nothing is left, and it is the only way out of the loop. The loop
        // therefore relies on run_due() using up everything due at t, so that next_time() moves
        // on.
        if (t == UINT64_MAX) break;
        r.log.clear();
        p.run_due(t, r);
        // Clocks become milliseconds by adding half a second's worth of clocks before the
        // division, which rounds to the nearest. 18 ticks of 65536 clocks are 988.66 ms and read
        // as 989, where plain division would give 988.
        for (const std::string& l : r.log)
            timed.push_back(std::to_string((t * 1000 + pc::kPitHz / 2) / pc::kPitHz) + " " + l);
    }
    return timed;
}

TEST(Script, GoodLines) {
    struct Case {
        const char* script;
        std::vector<std::string> sent;
    };
    // `key`, `click` and a lone `pad` button let go 30 ms after the press without moving the
    // script's own time on, whereas `type` presses and releases each character at the same
    // instant. In `type aB` the capital is wrapped in shift: 2A, 30, B0, AA. After `type` a # is
    // text, sent as shift and 3, and does not start a comment.
    const Case cases[] = {
        {"key a", {"0 k1E", "30 k9E"}},
        {"key up", {"0 kE0", "0 k48", "30 kE0", "30 kC8"}},
        {"down ctrl\nwait 100ms\nup ctrl", {"0 k1D", "100 k9D"}},
        {"wait 2s\nkey esc", {"2000 k01", "2030 k81"}},
        {"wait 1.5s\nkey esc", {"1500 k01", "1530 k81"}},
        {"wait 18ticks\nkey esc", {"989 k01", "1019 k81"}},
        {"  # a comment\n\nwait 10ms # trailing comment\r\nkey esc\r\n", {"10 k01", "40 k81"}},
        // The release of a key comes after commands that follow it at once.
        {"key a\nkey b", {"0 k1E", "0 k30", "30 k9E", "30 kB0"}},
        {"type aB", {"0 k1E", "0 k9E", "0 k2A", "0 k30", "0 kB0", "0 kAA"}},
        {"type a #1", {"0 k1E", "0 k9E", "0 k39", "0 kB9", "0 k2A", "0 k04", "0 k84", "0 kAA", "0 k02", "0 k82"}},
        // Motion is in mickeys, each line on its own; buttons move nothing.
        {"mouse 10 -20\nmouse 10 -20\nclick left", {"0 m10,-20,0", "0 m10,-20,0", "0 m0,0,1", "30 m0,0,0"}},
        {"button right down\nwait 5ms\nmouse -3 0\nbutton right up", {"0 m0,0,2", "5 m-3,0,2", "5 m0,0,0"}},
        {"button 1 down\nbutton 2 down\nbutton 1 up", {"0 m0,0,1", "0 m0,0,3", "0 m0,0,2"}},
        // The stick is plugged in, centred, before the first event.
        {"joy 0 75\njoybutton 2 down\njoybutton 2 up",
         {"0 j0.00,0.00,0", "0 j-1.00,0.50,0", "0 j-1.00,0.50,2", "0 j-1.00,0.50,0"}},
        {"wait 1s\njoybutton 1 down\njoy 100 12.5",
         {"0 j0.00,0.00,0", "1000 j0.00,0.00,1", "1000 j1.00,-0.75,1"}},
        {"wait 2s\nshot title.png", {"2000 shot title.png"}},
        // `mono` before the name takes the monochrome monitor; a file called
        // mono.png is an ordinary screenshot.
        {"shot mono m.png\nwait 1s\nSHOT MONO debug.png\nshot mono.png",
         {"0 shot mono m.png", "1000 shot mono debug.png", "1000 shot mono.png"}},
        // Nothing after `exit` runs, not even a release that was due later.
        {"key a\nexit\nkey b", {"0 k1E", "0 close"}},
        {"KEY A", {"0 k1E", "30 k9E"}},
        // The pad goes to the pad's mapping as it stands when the line runs;
        // a button alone is pressed and let go.
        {"pad a down\nwait 5ms\npad A up\npad dpright\npad rb down",
         {"0 p0 down", "5 p0 up", "5 p11 down", "5 p7 down", "35 p11 up"}},
        {"pad leftx -1\npad lefty 0.25\npad righttrigger 1\npad lefttrigger 0",
         {"0 a0 -1.00", "0 a1 0.25", "0 a3 1.00", "0 a2 0.00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.script), c.sent) << c.script;
    }
}

// The end is the later of the script's own time and its last event. A closing wait counts though
// nothing happens in it, a key left down adds nothing, and `exit` cuts off the waits after it.
TEST(Script, EndTime) {
    struct Case {
        const char* script;
        uint64_t end_ms;
    };
    const Case cases[] = {
        {"", 0},
        {"wait 2s\nshot a.png", 2000},
        {"wait 1s\nkey esc", 1030},  // ends after the last release
        {"wait 1s\nexit\nwait 5s", 1000},
        {"down a\nwait 3s", 3000},
    };
    for (const Case& c : cases) {
        uint64_t end = 0;
        play(c.script, &end);
        EXPECT_EQ((end * 1000 + pc::kPitHz / 2) / pc::kPitHz, c.end_ms) << c.script;
    }
}

TEST(Script, BadLinesNameTheLine) {
    struct Case {
        const char* script;
        // The start the message must have. A bare "1: " pins only the line number and leaves the
        // wording free.
        const char* starts;
    };
    const Case cases[] = {
        {"wait", "1: "},
        {"wait 5", "1: "},
        {"wait 5min", "1: "},
        {"wait -5ms", "1: "},
        {"wait 1s 2s", "1: "},
        {"key", "1: "},
        {"key foo", "1: unknown key 'foo'"},
        {"key a b", "1: "},
        {"wait 1s\n\n# fine\njump 3", "4: unknown command 'jump'"},
        {"type", "1: "},
        {"type \x01", "1: "},
        // A line of only unusual white space and a lone control character.
        {"\v\n.", "2: unknown command '.'"},
        {"\x01 x", "1: unknown command '\x01'"},
        {"mouse 10", "1: "},
        {"mouse 32768 5", "1: "},
        {"mouse 5 -32769", "1: "},
        {"mouse 5 x", "1: "},
        {"mouse - 5", "1: "},
        {"button 4 down", "1: "},
        {"click", "1: "},
        {"click up", "1: "},
        {"button left", "1: "},
        {"button left sideways", "1: "},
        {"joy 101 0", "1: "},
        {"joy -1 0", "1: "},
        {"joy 0", "1: "},
        {"joybutton 5 down", "1: "},
        {"joybutton 1 pressed", "1: "},
        {"shot", "1: "},
        {"shot a.bmp", "1: "},
        {"shot ../a.png", "1: "},
        {"shot /tmp/a.png", "1: "},
        {"shot .hidden.png", "1: "},
        {"shot mono", "1: "},
        {"shot mono a.bmp", "1: "},
        {"shot mono ../a.png", "1: "},
        {"shot mono a.png b.png", "1: "},
        {"shot colour a.png", "1: "},
        {"exit now", "1: "},
        {"pad", "1: "},
        {"pad z down", "1: "},
        {"pad a pressed", "1: "},
        {"pad a down now", "1: "},
        {"pad leftx", "1: "},
        {"pad leftx 1.5", "1: "},
        {"pad leftx --1", "1: "},
        {"pad lefty x", "1: "},
        {"pad start 1", "1: "},
        // Lines after `exit` are still checked before anything runs.
        {"exit\nkey nope", "2: "},
    };
    for (const Case& c : cases) {
        host::Script s;
        std::string error;
        EXPECT_FALSE(host::parse_script(c.script, s, error)) << c.script;
        // rfind() with position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(error.rfind(c.starts, 0), 0u) << c.script << " -> " << error;
    }
}

TEST(Script, LoadNamesFileAndLine) {
    host::Script s;
    std::string error;
    EXPECT_FALSE(host::load_script("/nonexistent/script.txt", s, error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
    // mkstemp() writes the chosen name over the X's, so the path has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/kestrion-script-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "wait 1s\nkey nope\n";
    // The length leaves out the terminating zero, which would otherwise end up in the file as part
    // of the script.
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    EXPECT_FALSE(host::load_script(path, s, error));
    // The path and a colon go straight before the parser's own "2: " message, giving the usual
    // file:line: form.
    EXPECT_EQ(error, std::string(path) + ":2: unknown key 'nope'");
    unlink(path);
}

TEST(ScriptPlayer, RunsOnlyWhatIsDue) {
    host::Script s;
    std::string error;
    // The timeline is 1E at 0, 9E at 30, 30 at 100 and B0 at 130 ms.
    ASSERT_TRUE(host::parse_script("key a\nwait 100ms\nkey b", s, error));
    host::ScriptPlayer p;
    p.load(s);
    Recorder r;
    p.run_due(0, r);
    EXPECT_EQ(r.log, (std::vector<std::string>{"k1E"}));
    EXPECT_EQ(p.next_time(), pc::ms_to_clocks(30));
    // One clock before the release nothing may be sent; an event runs once the clock reaches its
    // time, as the press at 0 did.
    p.run_due(pc::ms_to_clocks(30) - 1, r);
    EXPECT_EQ(r.log.size(), 1u);
    // A late clock runs everything that has come due, in order.
    p.run_due(pc::ms_to_clocks(1000), r);
    EXPECT_EQ(r.log, (std::vector<std::string>{"k1E", "k9E", "k30", "kB0"}));
    EXPECT_EQ(p.next_time(), UINT64_MAX);
}

}  // namespace

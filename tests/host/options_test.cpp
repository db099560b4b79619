// Host options: what parses, what is refused (exit status 2), and the machine
// they describe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/options.h"

namespace {

// Runs the parser as a program start would: the program's name goes in front as argv[0], and what
// the parser prints goes to a temporary file, from which it is handed back if the caller wants it.
// The list is taken by value, so the insertion leaves the caller's own list alone.
int parse(std::vector<const char*> args, host::Options& o, std::string* message = nullptr) {
    args.insert(args.begin(), "kestrion");
    FILE* err = tmpfile();
    const int status = host::parse_options(static_cast<int>(args.size()), args.data(), o, err);
    if (message) {
        message->clear();
        // The parser's writing left the position at the end of the file. Going back to the start
        // is also what C requires between writing a stream and reading it.
        rewind(err);
        // A line longer than 511 characters comes in pieces, which the loop joins again.
        char buf[512];
        while (fgets(buf, sizeof buf, err)) *message += buf;
    }
    fclose(err);
    return status;
}

TEST(Options, Good) {
    host::Options o;
    // Values may follow as the next argument or after an equals sign, as in --heap-kb=64.
    ASSERT_EQ(parse({"--headless", "--script", "s.txt", "--out", "shots", "--seconds", "2.5", "--clock",
                     "1994-03-01T23:59:58", "--audio", "a.wav", "--no-sound", "--no-mouse", "--ems-kb", "0", "--heap-kb=64"},
                    o),
              0);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.out, "shots");
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_TRUE(o.clock_given);
    // Counted in UTC from 1970: 8825 days of 86400 seconds make 762480000, and 23:59:58 adds
    // 86398.
    EXPECT_EQ(o.clock, 762566398);
    EXPECT_EQ(o.audio, "a.wav");
    EXPECT_TRUE(o.no_sound);
    EXPECT_TRUE(o.no_mouse);
    EXPECT_EQ(o.ems_kb, 0u);
    EXPECT_EQ(o.heap_kb, 64u);

    host::Options w;
    ASSERT_EQ(parse({"--fullscreen", "--scale", "3", "--renderer", "software", "--verbose", "--joy-deadzone", "25"}, w),
              0);
    EXPECT_EQ(w.joy_deadzone, 25);
    EXPECT_TRUE(w.fullscreen);
    EXPECT_EQ(w.scale, 3);
    EXPECT_EQ(w.renderer, "software");
    EXPECT_TRUE(w.verbose);
    // From here on the options that were not given: they must keep their defaults whatever stands
    // beside them.
    EXPECT_FALSE(w.headless);
    EXPECT_EQ(w.scaling, host::Scaling::Auto);
    EXPECT_EQ(w.pad, host::PadChoice::Keys);
    EXPECT_EQ(w.volume, 100);
    EXPECT_FALSE(w.pause_inactive);

    host::Options x;
    ASSERT_EQ(parse({"--scaling", "fit", "--pause-inactive", "--record", "j.txt", "--dir=games"}, x), 0);
    EXPECT_EQ(x.scaling, host::Scaling::Fit);
    EXPECT_TRUE(x.pause_inactive);
    EXPECT_EQ(x.record, "j.txt");
    EXPECT_EQ(x.dir, "games");
    host::Options r;
    ASSERT_EQ(parse({"--headless", "--replay", "j.txt", "--scaling=integer"}, r), 0);
    EXPECT_EQ(r.replay, "j.txt");
    EXPECT_EQ(r.scaling, host::Scaling::Integer);
    host::Options p;
    ASSERT_EQ(parse({"--scaling", "sharp", "--pad=stick", "--volume", "0"}, p), 0);
    EXPECT_EQ(p.scaling, host::Scaling::Sharp);
    EXPECT_EQ(p.pad, host::PadChoice::Stick);
    EXPECT_EQ(p.volume, 0);

    host::Options d;
    ASSERT_EQ(parse({}, d), 0);
    EXPECT_EQ(d.heap_kb, 500u);
    EXPECT_EQ(d.joy_deadzone, 10);
    EXPECT_EQ(d.out, ".");
    EXPECT_EQ(d.clock, 946728000);  // 2000-01-01T12:00:00

    // Asking for help or the version is a success with a flag set; acting on the flag is left to
    // the caller.
    host::Options h;
    ASSERT_EQ(parse({"--help"}, h), 0);
    EXPECT_TRUE(h.help);
    host::Options v;
    ASSERT_EQ(parse({"--version"}, v), 0);
    EXPECT_TRUE(v.version);
}

TEST(Options, BadGivesStatusTwoAndOneLine) {
    // Unknown names, missing or empty values, numbers out of range or with something after them,
    // values given to plain switches, and finally options that exclude each other: a replay goes
    // with neither a script nor a recording.
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"},
        {"-x"},
        {"play"},
        {"--script"},
        {"--headless", "--script"},
        {"--script", "s.txt"},  // a script needs the headless host
        {"--seconds", "0"},
        {"--seconds", "-1"},
        {"--seconds", "ten"},
        {"--seconds"},
        {"--clock", "2000-01-01"},
        {"--clock", "2000-02-30T00:00:00"},
        {"--clock", "1979-12-31T23:59:59"},
        {"--clock", "2000-01-01T24:00:00"},
        {"--scale", "0"},
        {"--renderer"},
        {"--renderer", ""},
        {"--renderer", "../gl"},
        {"--renderer", "Open GL"},
        {"--verbose=1"},
        {"--scale", "2x"},
        {"--ems-kb", "-4"},
        {"--ems-kb", "99999999999"},
        {"--heap-kb", "641"},
        {"--joy-deadzone", "91"},
        {"--joy-deadzone", "5%"},
        {"--joy-deadzone"},
        {"--heap-kb", ""},
        {"--headless=yes"},
        {"--out="},
        {"--scaling", "stretch"},
        {"--scaling"},
        {"--scaling", "SHARP"},
        {"--pad", "mouse"},
        {"--pad"},
        {"--volume", "101"},
        {"--volume", "-1"},
        {"--volume", "50%"},
        {"--pause-inactive=yes"},
        {"--record"},
        {"--headless", "--replay", "j", "--script", "s"},
        {"--replay", "j", "--record", "k"},
    };
    for (const auto& args : cases) {
        host::Options o;
        std::string message;
        EXPECT_EQ(parse(args, o, &message), 2) << args[0];
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the program's name.
        EXPECT_EQ(message.rfind("kestrion: ", 0), 0u) << message;
        // The first line break must be the last character, which makes it exactly one line. An
        // empty message would pass here, as npos equals size() - 1 wrapped around; the check
        // before this one catches it.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

TEST(Options, Calendar) {
    struct Case {
        const char* text;
        bool ok;
        int64_t seconds;
    };
    // The accepted years run from the first second of 1980 to the last of 2099. That last value,
    // 4102444799, is beyond 32 signed bits, hence the 64-bit seconds. 2000 is a leap year and 2001
    // is not.
    const Case cases[] = {
        {"2000-01-01T12:00:00", true, 946728000},  {"1980-01-01T00:00:00", true, 315532800},
        {"2000-02-29T00:00:00", true, 951782400},  {"2099-12-31T23:59:59", true, 4102444799},
        {"1900-02-29T00:00:00", false, 0},         {"2100-01-01T00:00:00", false, 0},
        {"2001-02-29T00:00:00", false, 0},         {"2000-13-01T00:00:00", false, 0},
        {"2000-01-01 12:00:00", false, 0},         {"2000-01-01T12:00:60", false, 0},
        {"2000-01-01T12:00:00Z", false, 0},        {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t s = -1;
        EXPECT_EQ(host::parse_calendar(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s, c.seconds) << c.text;
        }
    }
}

TEST(Options, MachineConfig) {
    host::Options o;
    o.headless = true;
    o.out = "runs/one";
    o.heap_kb = 100;
    o.ems_kb = 0;
    o.no_sound = true;
    o.no_mouse = true;
    // The second argument is the host's present time. A headless run ignores it and starts at the
    // options' clock, here still the default, so that runs can be repeated.
    pc::Config c = host::make_config(o, 12345);
    EXPECT_EQ(c.heap_bytes, 100u * 1024u);
    EXPECT_EQ(c.ems_kb, 0u);
    EXPECT_FALSE(c.sound_card);
    EXPECT_FALSE(c.mouse);
    EXPECT_FALSE(c.realtime);
    EXPECT_EQ(c.calendar_start, 946728000);
    EXPECT_EQ(host::in_out_dir(o, "/abs/a.wav"), "/abs/a.wav");
    EXPECT_EQ(host::in_out_dir(o, "a.wav"), "runs/one/a.wav");

    host::Options w;  // the window: the host's own clock unless told
    c = host::make_config(w, 12345);
    EXPECT_TRUE(c.realtime);
    EXPECT_EQ(c.calendar_start, 12345);
    EXPECT_TRUE(c.sound_card);
    EXPECT_TRUE(c.mouse);
    // The flag decides, not the value: the clock set here equals the default, yet the machine now
    // leaves real time and starts at that date instead of 12345.
    w.clock_given = true;
    w.clock = 946728000;
    c = host::make_config(w, 12345);
    EXPECT_FALSE(c.realtime);
    EXPECT_EQ(c.calendar_start, 946728000);
}

TEST(Options, TheProcessEnvironmentBecomesTheDosEnvironment) {
    host::Options o;
    // Arrays rather than literals, because the list has the shape of a process environment:
    // pointers to writable characters, ended by a null pointer.
    char a[] = "ZAMSOUND=0", b[] = "BLASTER=A240 I7 D3", c_[] = "PATH=/bin";
    char* with_card[] = {a, b, c_, nullptr};
    pc::Config c = host::make_config(o, 0, with_card);
    // Every variable is passed on in its order, PATH too; BLASTER is also copied into its own
    // setting.
    EXPECT_EQ(c.environment, (std::vector<std::string>{"ZAMSOUND=0", "BLASTER=A240 I7 D3", "PATH=/bin"}));
    EXPECT_EQ(c.blaster, "A240 I7 D3");
    char* without[] = {a, nullptr};
    c = host::make_config(o, 0, without);
    EXPECT_EQ(c.blaster, "A220 I5 D1 T4");  // the card's own place
    // No list at all is allowed and gives an empty environment.
    c = host::make_config(o, 0, nullptr);
    EXPECT_TRUE(c.environment.empty());
}

}  // namespace

TEST(Options, OperandsGoToAToolThatTakesThem) {
    // The counts passed below choose how much of this is seen: 6 stops before "-x", 7 includes it.
    const char* argv[] = {"ksnloops", "--headless", "demo.drl", "--audio", "a.wav", "groove", "-x"};
    host::Options o;
    std::vector<std::string> operands;
    // "a.wav" is used up as the value of --audio, while --headless takes none, so "demo.drl" after
    // it is an operand. Without a list to collect them, such words are errors, like "play" in the
    // bad cases.
    EXPECT_EQ(host::parse_options(6, argv, o, nullptr, &operands), 0);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.audio, "a.wav");
    EXPECT_EQ(operands, (std::vector<std::string>{"demo.drl", "groove"}));
    EXPECT_EQ(host::parse_options(7, argv, o, nullptr, &operands), 2);  // an unknown option stays an error
}

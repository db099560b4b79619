// Journals: the text keeps every event and setting exactly (the stick's
// axes to the last bit), keeps only the program's variables of the
// environment, refuses what is not a journal with the line, and the host
// wrapper records what reached the machine and plays it back in its place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/common/journal.h"
#include "pc/dos.h"

namespace {

// A folder of the test's own, made fresh (no earlier run's or other user's
// file in the way) and removed with its files when the test ends.
struct PrivateDir {
    std::string path;
    PrivateDir() {
        std::string t = testing::TempDir() + "/kestrion-journal-XXXXXX";
        if (::mkdtemp(t.data())) path = t;
    }
    ~PrivateDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

host::JournalEvent input(uint64_t at, pc::Input::Kind kind, int a = 0, int b = 0, double x = 0, double y = 0) {
    host::JournalEvent ev;
    ev.at = at;
    ev.input.kind = kind;
    ev.input.a = a;
    ev.input.b = b;
    ev.input.x = x;
    ev.input.y = y;
    return ev;
}

TEST(Journal, TextRoundTrip) {
    host::Journal j;
    j.config.calendar_start = 762566398;  // 1994-03-01T23:59:58
    j.config.ems_kb = 0;
    j.config.heap_bytes = 64 * 1024;
    j.config.sound_card = true;
    j.config.blaster = "A240 I7 D3 T6";
    j.config.mouse = false;
    j.config.environment = {"ZAMSOUND=off", "_DEBUG=5,log.txt"};
    j.events.push_back(input(0, pc::Input::Joy, 3, 0, 0.1, -1.0 / 3.0));
    j.events.push_back(input(17, pc::Input::Key, 0xE0));
    j.events.push_back(input(17, pc::Input::MouseMove, -32768, 32767));
    j.events.push_back(input(20, pc::Input::MousePress, 5));
    j.events.push_back(input(21, pc::Input::JoyDetach));
    host::JournalEvent shot;
    shot.kind = host::JournalEvent::Shot;
    shot.at = 30;
    shot.name = "kestrion-20260101-120000.png";
    j.events.push_back(shot);
    host::JournalEvent time;
    time.kind = host::JournalEvent::Time;
    time.at = 40;
    time.result = 12345678901ull;
    j.events.push_back(time);
    j.events.push_back(input(12345678901ull, pc::Input::Close));

    const std::string text = host::journal_text(j);
    host::Journal back;
    std::string error;
    ASSERT_TRUE(host::parse_journal(text, back, error)) << error << "\n" << text;
    EXPECT_EQ(back.config.calendar_start, 762566398);
    EXPECT_EQ(back.config.ems_kb, 0u);
    EXPECT_EQ(back.config.heap_bytes, 64u * 1024u);
    EXPECT_EQ(back.config.blaster, "A240 I7 D3 T6");
    EXPECT_FALSE(back.config.mouse);
    EXPECT_EQ(back.config.environment, j.config.environment);
    ASSERT_EQ(back.events.size(), j.events.size());
    for (size_t i = 0; i < j.events.size(); ++i) {
        const host::JournalEvent &a = j.events[i], &b = back.events[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.at, b.at);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.result, b.result);
        EXPECT_EQ(a.input.kind, b.input.kind);
        EXPECT_EQ(a.input.a, b.input.a);
        EXPECT_EQ(a.input.b, b.input.b);
        EXPECT_EQ(a.input.x, b.input.x);  // exactly: the replay must be bit for bit
        EXPECT_EQ(a.input.y, b.input.y);
    }
    EXPECT_EQ(host::journal_text(back), text);

    host::Journal none;
    none.config.sound_card = false;
    ASSERT_TRUE(host::parse_journal(host::journal_text(none), back, error)) << error;
    EXPECT_FALSE(back.config.sound_card);
}

TEST(Journal, KeepsOnlyTheProgramsVariables) {
    EXPECT_TRUE(host::journal_keeps_variable("ZAMSOUND=on"));
    EXPECT_TRUE(host::journal_keeps_variable("USER=pat"));
    EXPECT_FALSE(host::journal_keeps_variable("GITHUB_TOKEN=secret"));
    EXPECT_FALSE(host::journal_keeps_variable("ZAMSOUNDX=1"));  // the whole name counts
    EXPECT_FALSE(host::journal_keeps_variable("ZAM"));          // no value, no variable
    host::Journal j;
    j.config.environment = {"HOME=/home/pat", "ZAM=1", "API_KEY=xyz"};
    const std::string text = host::journal_text(j);
    EXPECT_NE(text.find("env ZAM=1\n"), std::string::npos);
    EXPECT_EQ(text.find("HOME"), std::string::npos);
    EXPECT_EQ(text.find("xyz"), std::string::npos);
}

TEST(Journal, BadTextNamesTheLine) {
    const std::string head = "kestrion journal 1\ncalendar 2000-01-01T12:00:00\nrun\n";
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"", 0},
        {"kestrion journal 2\n", 1},
        {"kestrion journal 1\nrun\n", 2},  // no calendar
        {"kestrion journal 1\ncalendar 1970-01-01T00:00:00\nrun\n", 2},
        {"kestrion journal 1\ncalendar 2000-01-01T12:00:00\nems-kb 99999\nrun\n", 3},
        {"kestrion journal 1\ncalendar 2000-01-01T12:00:00\nenv PATH=/bin\nrun\n", 3},
        {"kestrion journal 1\ncalendar 2000-01-01T12:00:00\nvolume 11\nrun\n", 3},
        {"kestrion journal 1\ncalendar 2000-01-01T12:00:00\n", 2},  // no run line
        {head + "10 key 1\n", 4},
        {head + "10 key 1c 1d\n", 4},
        {head + "x key 1c\n", 4},
        {head + "-5 key 1c\n", 4},
        {head + "10 mouse 40000 0\n", 4},
        {head + "10 buttons 8\n", 4},
        {head + "10 joy 1.5 0 0\n", 4},
        {head + "10 joy nan 0 0\n", 4},
        {head + "10 joy 0 0 16\n", 4},
        {head + "10 shot ../x.png\n", 4},
        {head + "10 shot /tmp/x.png\n", 4},
        {head + "10 time\n", 4},
        {head + "10 dance\n", 4},
        {head + "99999999999999999999 close\n", 4},
    };
    for (const Case& c : cases) {
        host::Journal j;
        std::string error;
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(host::parse_journal(c.text, j, error));
        EXPECT_EQ(error.rfind(std::to_string(c.line) + ": ", 0), 0u) << error;
    }
}

// A host that answers every call with its own time and counts the calls.
class FakeHost : public pc::Host {
public:
    uint64_t sync(uint64_t clock) override {
        ++calls;
        if (send_key_at && clock >= send_key_at) {
            send_key_at = 0;
            pc::inbox().key_byte(key);
        }
        if (close_at && clock >= close_at) {
            close_at = 0;
            pc::inbox().request_close();
        }
        return clock + skew;
    }
    uint64_t skew = 0;
    uint64_t send_key_at = 0;
    uint64_t close_at = 0;
    uint8_t key = 0x1E;
    int calls = 0;
};

// One host call as the machine makes it: the call, then the machine takes
// its inbox.  Returns the call's result; `taken` gets what the machine took.
uint64_t machine_call(pc::Host& host, uint64_t clock, std::vector<pc::Input>* taken = nullptr) {
    const uint64_t result = host.sync(clock);
    std::vector<pc::Input> entries;
    entries.swap(pc::inbox().entries());
    for (const pc::Input& in : entries) pc::deliver_input(in);
    if (taken) *taken = entries;
    return result;
}

TEST(JournalHost, RecordsInputAndTimeThenPlaysThemBack) {
    ASSERT_TRUE(pc::start(pc::Config{}, nullptr));
    FakeHost real;
    host::Journal recorded;
    {
        host::JournalHost rec(&real);
        const PrivateDir dir;
        ASSERT_FALSE(dir.path.empty());
        const std::string path = dir.path + "/journal.txt";
        rec.record(path, pc::Config{});
        real.send_key_at = 100;
        EXPECT_EQ(machine_call(rec, 50), 50u);
        EXPECT_EQ(machine_call(rec, 120), 120u);  // the key comes in this call
        real.skew = 7;
        EXPECT_EQ(machine_call(rec, 200), 207u);  // the host moved the time on
        rec.note_shot("a.png");
        ASSERT_TRUE(rec.finish());
        std::string error;
        ASSERT_TRUE(host::load_journal(path, recorded, error)) << error;
    }
    ASSERT_EQ(recorded.events.size(), 3u);
    EXPECT_EQ(recorded.events[0].at, 120u);
    EXPECT_EQ(recorded.events[0].input.a, 0x1E);
    EXPECT_EQ(recorded.events[1].kind, host::JournalEvent::Time);
    EXPECT_EQ(recorded.events[1].result, 207u);
    EXPECT_EQ(recorded.events[2].kind, host::JournalEvent::Shot);

    // Played back over a host that would send a key of its own: the real
    // host's key is held back, the journal's arrives, the times are the
    // journal's; a close of the window still goes through.
    ASSERT_TRUE(pc::start(pc::Config{}, nullptr));
    FakeHost other;
    other.send_key_at = 60;
    other.key = 0x30;
    other.skew = 3;
    other.close_at = 205;
    host::JournalHost play(&other);
    std::vector<std::string> shots;
    play.replay(recorded, [&](const std::string& name) { shots.push_back(name); });
    std::vector<pc::Input> taken;
    EXPECT_EQ(machine_call(play, 50), 50u);
    EXPECT_EQ(machine_call(play, 70, &taken), 70u);  // the other host's key at 60 is dropped
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(machine_call(play, 130, &taken), 130u);  // the journal's key
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].a, 0x1E);
    EXPECT_EQ(machine_call(play, 200, &taken), 207u);  // the other host's close at 205 goes through
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].kind, pc::Input::Close);
    EXPECT_EQ(machine_call(play, 210), 210u);
    EXPECT_EQ(shots, std::vector<std::string>{"a.png"});
    EXPECT_GT(other.calls, 0);
    // The keyboard controller holds the journal's key and nothing else.
    EXPECT_EQ(inportb(0x60), 0x1E);
}

// The machine takes its inbox when a host call returns, before its time
// moves on: a device sees input at the machine time of the call in which
// the host posted it, never inside the call.
class PostingHost : public pc::Host {
public:
    uint64_t sync(uint64_t clock) override {
        if (post && clock >= 1000) {
            post = false;
            pc::inbox().key_byte(0x1E);
            posted_at = pc::clock();
            queued_during_call = !pc::inbox().empty();
            return clock + 5000;  // and moves the time on
        }
        return clock;
    }
    bool post = true;
    bool queued_during_call = false;
    uint64_t posted_at = 0;
};

TEST(Inbox, TakenWhenTheHostCallReturns) {
    PostingHost h;
    ASSERT_TRUE(pc::start(pc::Config{}, &h));
    while (h.post) inportb(0x64);
    EXPECT_TRUE(h.queued_during_call);
    EXPECT_TRUE(pc::inbox().empty());
    EXPECT_GE(pc::clock(), h.posted_at + 5000);
    EXPECT_EQ(inportb(0x60), 0x1E);
    // Input that reaches nothing is not posted: motion of nothing, and a
    // mouse in a machine without one.
    pc::inbox().mouse_move(0, 0);
    EXPECT_TRUE(pc::inbox().empty());
    pc::Config no_mouse;
    no_mouse.mouse = false;
    ASSERT_TRUE(pc::start(no_mouse, nullptr));
    pc::inbox().mouse_move(3, 0);
    pc::inbox().mouse_press(1);
    EXPECT_TRUE(pc::inbox().empty());
    pc::start(pc::Config{}, nullptr);
}

}  // namespace

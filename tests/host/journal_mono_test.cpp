// Journals keep which screenshots were of the monochrome monitor, and a
// replay takes each kind with its own taker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/journal.h"
#include "pc/machine.h"

namespace {

host::JournalEvent shot(uint64_t at, const std::string& name, bool mono) {
    host::JournalEvent ev;
    ev.kind = host::JournalEvent::Shot;
    ev.at = at;
    ev.name = name;
    ev.mono = mono;
    return ev;
}

// One shot of each kind, with different names and times, so the text test and the replay test both
// show it if the two are mixed up or change places.
host::Journal two_shots() {
    host::Journal j;
    j.events.push_back(shot(10, "screen.png", false));
    j.events.push_back(shot(20, "mono.png", true));
    return j;
}

TEST(JournalMono, ShotsKeepTheirMonitor) {
    const std::string text = host::journal_text(two_shots());
    // The line breaks at both ends pin the whole line: a plain shot carries no word between "shot"
    // and its name, and only the other kind says "mono".
    EXPECT_NE(text.find("\n10 shot screen.png\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n20 shot mono mono.png\n"), std::string::npos) << text;
    host::Journal back;
    std::string error;
    ASSERT_TRUE(host::parse_journal(text, back, error)) << error;
    ASSERT_EQ(back.events.size(), 2u);
    EXPECT_EQ(back.events[0].name, "screen.png");
    EXPECT_FALSE(back.events[0].mono);
    EXPECT_EQ(back.events[1].name, "mono.png");
    EXPECT_TRUE(back.events[1].mono);
}

TEST(JournalMono, BadMonoShotsAreRefused) {
    // The text of a journal without events ends where the events begin, so each bad line below is
    // the first event and the only thing that differs.
    const std::string head = host::journal_text(host::Journal{});
    // The name rules hold after "mono" too: no climbing out of the folder, no absolute path, just
    // one name. Any other word in its place is refused.
    for (const char* line : {"5 shot mono ../x.png\n", "5 shot mono /tmp/x.png\n", "5 shot colour x.png\n",
                             "5 shot mono x.png y.png\n"}) {
        host::Journal back;
        std::string error;
        EXPECT_FALSE(host::parse_journal(head + line, back, error)) << line;
    }
}

// Gives back the clock it was handed, so the wrapper around it sees exactly the times the test
// passes.
struct StillHost : pc::Host {
    uint64_t sync(uint64_t clock) override { return clock; }
};

TEST(JournalMono, ReplayHandsEachShotToItsTaker) {
    ASSERT_TRUE(pc::start(pc::Config{}, nullptr));
    StillHost inner;
    host::JournalHost play(&inner);
    std::vector<std::string> taken;
    play.replay(two_shots(), [&](const std::string& name) { taken.push_back("screen " + name); });
    // Set before the first sync, so the taker is in place when the clock reaches the mono shot at
    // 20.
    play.set_mono_shot([&](const std::string& name) { taken.push_back("mono " + name); });
    // 15 lies between the shots at 10 and 20, and 25 is past both. The prefixes in the list then
    // tell which taker got which name, and in what order.
    play.sync(15);
    play.sync(25);
    EXPECT_EQ(taken, (std::vector<std::string>{"screen screen.png", "mono mono.png"}));
}

}  // namespace

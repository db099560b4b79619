// The settings file shared by several copies of the game: the exit's write
// keeps what another copy changed meanwhile and changes only the fields this
// copy changed, and a write that cannot be done says so.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "../common/files_fixture.h"
#include "../common/other_user.h"
#include "config/config.h"
#include "config/debug.h"
#include "pc/dos.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

class SharedSettings : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        cfg_setname("kestrion.cfg");
    }
};

CfgSettings saved_record() {
    CfgSettings c{};
    const std::vector<uint8_t> b = read_bytes("kestrion.cfg");
    if (b.size() == sizeof c) std::memcpy(&c, b.data(), sizeof c);
    return c;
}

// Another copy, a process of its own, starts, changes what `change` changes
// and exits.
bool other_copy_changes(void (*change)()) {
    return in_child(
        [change] {
            cfg_defaults();
            cfg_read();
            change();
            cfg_write();
            return true;
        },
        false);
}

TEST_F(SharedSettings, TheExitKeepsWhatAnotherCopyChangedMeanwhile) {
    struct Case {
        const char* what;
        void (*theirs)();
        void (*mine)();
        uint16_t audio, key1_left, flag3;  // the file's afterwards
    } cases[] = {
        {"they change the sound, I change a key", [] { cfg_set_audio_word(2); },
         [] { cfg_settings.key1[0] = 0x1E; }, 2, 0x1E, 0},
        {"we both change the sound: mine is the last word", [] { cfg_set_audio_word(2); },
         [] { cfg_set_audio_word(5); }, 5, 0x4B, 0},
        {"I change nothing", [] { cfg_settings.flags[3] = 9; }, [] {}, 1, 0x4B, 9},
        {"they change nothing", [] {}, [] { cfg_settings.flags[3] = 7; }, 1, 0x4B, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("kestrion.cfg");
        cfg_defaults();
        cfg_write();  // the file both copies start from
        cfg_defaults();
        cfg_read();
        ASSERT_TRUE(other_copy_changes(c.theirs));
        c.mine();
        cfg_write();
        const CfgSettings s = saved_record();
        EXPECT_EQ(s.audio, c.audio);
        EXPECT_EQ(s.key1[0], c.key1_left);
        EXPECT_EQ(s.flags[3], c.flag3);
        EXPECT_EQ(std::memcmp(s.head.tag, "KCFG", 4), 0);
        EXPECT_EQ(s.flags[60], 1);  // the fields nobody changed stay
        EXPECT_EQ(std::memcmp(&cfg_settings, &s, sizeof s), 0);  // and the record in memory is the file's
    }
}

// A file that another copy found damaged and wrote afresh, or that was
// removed meanwhile, gets this copy's whole record.
TEST_F(SharedSettings, AFileThatIsNoRecordAnyMoreTakesTheWholeRecord) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "damaged");
        cfg_defaults();
        cfg_write();
        cfg_read();
        cfg_settings.key2[1] = 0x20;
        if (removed) {
            unlink("kestrion.cfg");
        } else {
            write_bytes("kestrion.cfg", bytes_of("not a settings record"));
        }
        cfg_write();
        const CfgSettings s = saved_record();
        EXPECT_EQ(std::memcmp(&cfg_settings, &s, sizeof s), 0);
        EXPECT_EQ(s.key2[1], 0x20);
    }
}

TEST_F(SharedSettings, AWriteThatCannotBeDoneSaysSoAndTheGameGoesOn) {
    cfg_defaults();
    cfg_write();
    const std::vector<uint8_t> before = read_bytes("kestrion.cfg");
    ASSERT_EQ(chmod("kestrion.cfg", 0444), 0);
    pc::dos_setenv("_DEBUG", "5");
    dbg_reset_state();
    cfg_read();
    cfg_set_audio_word(3);
    testing::internal::CaptureStderr();
    cfg_write();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kestrion: kestrion.cfg: not saved: Permission denied\n");
    EXPECT_EQ(read_bytes("kestrion.cfg"), before);
    EXPECT_EQ(cfg_audio_word(), 3);
    dbg_reset_state();
    const std::vector<uint8_t> log = read_bytes("debug.out");
    EXPECT_NE(std::string(log.begin(), log.end()).find("kestrion.cfg: not saved: Permission denied"),
              std::string::npos);
    pc::dos_setenv("_DEBUG", nullptr);
}

}  // namespace

// The settings file: the record's layout and defaults, and how short, long
// and damaged files are read and rewritten.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "config/config.h"
#include "config/debug.h"
#include "../common/files_fixture.h"
#include "../common/other_user.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

// The default record, built from the layout table rather than from the code
// under test.
std::vector<uint8_t> expected_defaults() {
    // Bytes not set below stay zero. The sections lie back to back, so each offset plus its size
    // gives the next: 18 + 16 = 34, 34 + 18 = 52, and at the end 632 + 66 = 698.
    std::vector<uint8_t> b(698, 0);
    // Writes a six-byte header: four letters without a terminating zero, then the size, low byte
    // first. 698 is 0x02BA, so it is stored as BA 02, and a section's data starts six bytes after
    // its tag.
    auto tag = [&](size_t at, const char* t, uint16_t size) {
        std::memcpy(&b[at], t, 4);
        b[at + 4] = static_cast<uint8_t>(size & 0xFF);
        b[at + 5] = static_cast<uint8_t>(size >> 8);
    };
    auto word = [&](size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    tag(0, "KCFG", 698);
    tag(6, "VDEO", 12);
    tag(18, "SOUN", 16);
    // The audio word is the first data of the section at 18: 18 + 6 = 24.
    word(24, 1);
    tag(34, "KEY1", 18);
    // Six key words fill the section's 12 data bytes, 40 to 51. The second key section has the
    // same size but keeps zeros.
    word(40, 0x4B);
    word(42, 0x4D);
    word(44, 0x48);
    word(46, 0x50);
    word(48, 0x38);
    word(50, 0x1D);
    tag(52, "KEY2", 18);
    tag(70, "MOUS", 22);
    tag(92, "DIRS", 406);
    tag(498, "FLAG", 134);
    // Word 60 of the flags: their data starts at 498 + 6 = 504, and 504 + 2 * 60 = 624.
    word(624, 1);
    tag(632, "JOYS", 66);
    return b;
}

const std::vector<uint8_t> kOld = bytes_of("old contents");

// A file that cannot be opened gives an empty string, so a search for a message in a missing log
// fails.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The vector is as long as the struct, so comparing it with a 698-byte record checks the struct's
// size as well as its contents.
std::vector<uint8_t> record_bytes() {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&cfg_settings);
    return std::vector<uint8_t>(p, p + sizeof cfg_settings);
}

class Settings : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        cfg_setname("kestrion.cfg");
    }
};

TEST_F(Settings, DefaultsMatchTheLayoutTable) {
    // A fill that is neither zero nor a default shows up any byte that cfg_defaults leaves unset.
    std::memset(&cfg_settings, 0xEE, sizeof cfg_settings);
    cfg_defaults();
    EXPECT_EQ(record_bytes(), expected_defaults());
    EXPECT_EQ(cfg_audio_word(), 1);
}

TEST_F(Settings, NoFileKeepsDefaultsAndTheWriterCreatesTheFile) {
    cfg_init();
    EXPECT_EQ(cfg_audio_word(), 1);
    EXPECT_EQ(listing(), std::vector<std::string>{});  // reading creates nothing
    cfg_write();
    EXPECT_EQ(read_bytes("kestrion.cfg"), expected_defaults());
    // No temporary file is left behind; the lock file stays.
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.cfg", "kestrion.cfg.lock"}));
}

TEST_F(Settings, FilesOfEveryShapeAreReadAndRewrittenWhole) {
    std::vector<uint8_t> good = expected_defaults();
    // Differs from the default of 1, so the audio word alone tells whether the file was taken or
    // the defaults were.
    good[24] = 5;  // audio word
    good[40] = 0x11;

    // The cut falls inside the sound section (18 to 33), just far enough on to keep the audio word
    // at 24.
    std::vector<uint8_t> short_good(good.begin(), good.begin() + 30);
    short_good[24] = 3;
    std::vector<uint8_t> long_good = good;
    long_good.resize(800, 0xAB);
    std::vector<uint8_t> size_697 = good;
    // 698 is 0x02BA, so a low byte of B9 makes the size word 697.
    size_697[4] = 0xB9;
    std::vector<uint8_t> bad_tag = good;
    bad_tag[3] = 'X';
    std::vector<uint8_t> inner_damage = good;
    std::memcpy(&inner_damage[34], "XXXX", 4);
    inner_damage[38] = 99;

    // What a short file lacks is expected as zeros, not defaults: the key words from 40 on and the
    // flag at 624 are all 0 here.
    std::vector<uint8_t> short_after(698, 0);
    std::memcpy(short_after.data(), short_good.data(), 30);
    std::vector<uint8_t> defaults = expected_defaults();

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint16_t audio;
        std::vector<uint8_t> record_after_read;  // before the writer stamps it
    } cases[] = {
        {"good", good, 5, good},
        {"30 bytes, good header", short_good, 3, short_after},
        {"longer than the record", long_good, 5, good},
        {"size word 697", size_697, 1, defaults},
        {"wrong first tag", bad_tag, 1, defaults},
        {"empty file", {}, 1, defaults},
        {"damaged inner tag", inner_damage, 5, inner_damage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("kestrion.cfg", c.file);
        cfg_init();
        EXPECT_EQ(cfg_audio_word(), c.audio);
        EXPECT_EQ(record_bytes(), c.record_after_read);
        cfg_write();
        // Written back whole, with every tag and size repaired.
        std::vector<uint8_t> written = read_bytes("kestrion.cfg");
        ASSERT_EQ(written.size(), 698u);
        // Only the nine six-byte headers may differ from what was read. The damaged inner tag at
        // 34 becomes KEY1 with size 18 again, while the audio word 5 beside it stays.
        std::vector<uint8_t> stamped = c.record_after_read;
        std::vector<uint8_t> header = expected_defaults();
        for (size_t at : {0, 6, 18, 34, 52, 70, 92, 498, 632})
            std::memcpy(&stamped[at], &header[at], 6);
        EXPECT_EQ(written, stamped);
    }
}

TEST_F(Settings, AudioWordSurvivesARoundTrip) {
    cfg_init();
    cfg_set_audio_word(6);
    cfg_settings.dirs[10] = 'x';
    cfg_write();
    // Wipes the values from memory, so that the 6 and the 'x' checked below can only have come
    // from the file.
    cfg_defaults();
    cfg_read();
    EXPECT_EQ(cfg_audio_word(), 6);
    EXPECT_EQ(cfg_settings.dirs[10], 'x');
}

TEST_F(Settings, NameIsCopiedAndCutAt99Characters) {
    std::string name(150, 'n');
    cfg_setname(name.c_str());
    name[0] = 'm';  // the setter kept its own copy
    EXPECT_EQ(std::string(cfg_name()), std::string(99, 'n'));
}

TEST_F(Settings, UncreatableFileIsSkippedAndNamed) {
    cfg_setname("no-such-dir/kestrion.cfg");
    cfg_init();
    testing::internal::CaptureStderr();
    cfg_write();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrion: no-such-dir/kestrion.cfg: not saved: No such file or directory\n");
    // Not even a lock file is left behind.
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Settings, ExitWritesTheSettings) {
    // The writer is registered once by cfg_init and runs at exit, also after
    // a second cfg_init.
    EXPECT_EXIT(
        {
            cfg_init();
            cfg_init();
            cfg_set_audio_word(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The block above ran in a child process and never called cfg_write itself, so the file is its
    // only trace, and the 2 in it was put there by the writer at exit.
    std::vector<uint8_t> written = read_bytes("kestrion.cfg");
    ASSERT_EQ(written.size(), 698u);
    EXPECT_EQ(written[24], 2);
}

TEST_F(Settings, RewriteKeepsThePermissionsOfTheOldFile) {
    write_bytes("kestrion.cfg", expected_defaults());
    ASSERT_EQ(chmod("kestrion.cfg", 0640), 0);
    cfg_init();
    cfg_write();
    struct stat st {};
    ASSERT_EQ(stat("kestrion.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A settings file that is there but cannot be read stays as it is: the
// settings live on in memory, the reason goes to the debug log, and the
// writer at exit writes nothing.
TEST_F(Settings, FilesThatCouldNotBeReadAreNeverReplaced) {
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // The link to /proc/self/mem covers a file that opens but fails on its first read, since
    // nothing is mapped at address 0.
    struct Case {
        const char* what;
        std::function<void()> make;  // puts the unreadable kestrion.cfg in place
        bool other_user;
        const char* logged;  // the reason the debug log gives
    } cases[] = {
        {"no read permission",
         [] {
             write_bytes("kestrion.cfg", kOld);
             ASSERT_EQ(chmod("kestrion.cfg", unreadable_mode()), 0);
         },
         true, "kestrion.cfg: cannot be read (Permission denied); kept as it is, not saved"},
        {"a folder", [] { ASSERT_EQ(mkdir("kestrion.cfg", 0777), 0); }, false,
         "kestrion.cfg: cannot be read (Permission denied); kept as it is, not saved"},
        {"a read error", [] { ASSERT_EQ(symlink("/proc/self/mem", "kestrion.cfg"), 0); }, false,
         "kestrion.cfg: read error; kept as it is, not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself, not what it points to. The log goes too, so that a message found
        // below belongs to this case.
        std::filesystem::remove_all("kestrion.cfg");
        std::filesystem::remove("debug.out");
        c.make();
        // Runs in the child, so its environment, settings and log state end with it. The child
        // leaves through _exit, which skips exit handlers, hence the direct call of cfg_write.
        auto body = [] {
            pc::dos_setenv("_DEBUG", "5");
            dbg_reset_state();
            cfg_setname("kestrion.cfg");
            cfg_init();
            const bool kept_defaults = cfg_audio_word() == 1;
            cfg_set_audio_word(6);
            cfg_write();
            return kept_defaults && cfg_audio_word() == 6;
        };
        EXPECT_TRUE(in_child(body, c.other_user));
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and hide whether the link is still
        // there.
        ASSERT_EQ(lstat("kestrion.cfg", &st), 0);
        if (c.other_user) {
            EXPECT_EQ(st.st_mode & 07777, unreadable_mode());
            ASSERT_EQ(chmod("kestrion.cfg", readable_again_mode()), 0);
            EXPECT_EQ(read_bytes("kestrion.cfg"), kOld);
        }
        // A save that put a new file in place would turn the folder or the link into a regular
        // file.
        EXPECT_EQ(S_ISDIR(st.st_mode), std::string(c.what) == "a folder");
        EXPECT_EQ(S_ISLNK(st.st_mode), std::string(c.what) == "a read error");
        EXPECT_NE(text_of("debug.out").find(c.logged), std::string::npos) << text_of("debug.out");
        EXPECT_FALSE(std::filesystem::exists("kestrion.cfg.tmp"));
    }
}

}  // namespace

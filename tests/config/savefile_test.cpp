// Whole-file saves on real files: links, files that may not be written,
// leftovers of interrupted saves, and settings files that could not be read.
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "config/config.h"
#include "config/savefile.h"
#include "../common/files_fixture.h"
#include "../common/other_user.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

const std::vector<uint8_t> kOld = bytes_of("old contents");
const std::vector<uint8_t> kNew = bytes_of("the new contents");

bool save(const char* name, const std::vector<uint8_t>& bytes) {
    return file_replace(name, bytes.data(), bytes.size());
}

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t mode_of(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveFile : public InTempDir {};

TEST_F(SaveFile, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
    ASSERT_EQ(mkdir("keep", 0755), 0);
    write_bytes("keep/real.cfg", kOld);
    ASSERT_EQ(chmod("keep/real.cfg", 0640), 0);
    // A relative link is read from the link's own folder.
    ASSERT_EQ(symlink("real.cfg", "keep/link.cfg"), 0);
    ASSERT_EQ(symlink("keep/link.cfg", "game.cfg"), 0);
    ASSERT_TRUE(save("game.cfg", kNew));

    struct stat st {};
    ASSERT_EQ(lstat("game.cfg", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat("keep/link.cfg", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_bytes("keep/real.cfg"), kNew);
    EXPECT_EQ(mode_of("keep/real.cfg"), 0640u);
    EXPECT_EQ(listing(), (std::vector<std::string>{"game.cfg", "keep"}));

    // A link to a file not yet there creates the file it names.
    ASSERT_EQ(symlink("keep/fresh.cfg", "new.cfg"), 0);
    ASSERT_TRUE(save("new.cfg", kNew));
    EXPECT_EQ(read_bytes("keep/fresh.cfg"), kNew);
    ASSERT_EQ(lstat("new.cfg", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop of links saves nothing.
    ASSERT_EQ(symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "loop-b"), 0);
    EXPECT_FALSE(save("loop-a", kNew));
}

TEST_F(SaveFile, AFileThatMayNotBeWrittenIsNotReplaced) {
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // the other user may create files here

    // Read-only for everyone: no write permission at all, which holds for
    // root as well.
    write_bytes("readonly.dat", kOld);
    ASSERT_EQ(chmod("readonly.dat", 0444), 0);
    EXPECT_FALSE(save("readonly.dat", kNew));
    EXPECT_EQ(read_bytes("readonly.dat"), kOld);
    EXPECT_EQ(mode_of("readonly.dat"), 0444u);

    // Writable by its owner but not by the user who saves.
    write_bytes("theirs.dat", kOld);
    ASSERT_EQ(chmod("theirs.dat", readable_not_writable_mode()), 0);
    EXPECT_TRUE(as_other_user([] { return !save("theirs.dat", kNew); }));
    EXPECT_EQ(read_bytes("theirs.dat"), kOld);

    // A folder in the file's place.
    ASSERT_EQ(mkdir("folder.dat", 0777), 0);
    EXPECT_FALSE(save("folder.dat", kNew));

    // No temporary file stays behind from any of them.
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder.dat", "readonly.dat", "theirs.dat"}));
}

TEST_F(SaveFile, WhatAnInterruptedSaveLeftIsRemovedByTheNextSave) {
    write_bytes("kestrion.cfg", kOld);
    // A half-written temporary file, as a kill during a save leaves it.
    write_bytes("kestrion.cfg.tmp", bytes_of("half"));
    ASSERT_TRUE(save("kestrion.cfg", kNew));
    EXPECT_EQ(read_bytes("kestrion.cfg"), kNew);
    EXPECT_EQ(listing(), std::vector<std::string>{"kestrion.cfg"});

    // A link in the temporary file's place is removed, never written through.
    write_bytes("victim", kOld);
    ASSERT_EQ(symlink("victim", "kestrion.cfg.tmp"), 0);
    ASSERT_TRUE(save("kestrion.cfg", kOld));
    EXPECT_EQ(read_bytes("victim"), kOld);
    EXPECT_EQ(read_bytes("kestrion.cfg"), kOld);
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.cfg", "victim"}));
}

TEST_F(SaveFile, SavesThroughALinkLeaveNoTemporaryFileWithTheLink) {
    // The temporary file lies beside the target, so that the rename stays
    // within one folder.
    ASSERT_EQ(mkdir("keep", 0755), 0);
    ASSERT_EQ(symlink("keep/real.dat", "kestrion.dat"), 0);
    ASSERT_TRUE(save("kestrion.dat", kNew));
    ASSERT_TRUE(save("kestrion.dat", kOld));
    EXPECT_EQ(read_bytes("keep/real.dat"), kOld);
    EXPECT_EQ(listing(), (std::vector<std::string>{"keep", "kestrion.dat"}));
}

// A settings file that is there but cannot be read stays as it is: the
// settings live on in memory, the reason goes to the debug log, and the
// writer at exit writes nothing.
TEST_F(SaveFile, SettingsThatCouldNotBeReadAreNeverReplaced) {
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    struct Case {
        const char* what;
        std::function<void()> make;  // puts the unreadable kestrion.cfg in place
        bool other_user;
    } cases[] = {
        {"no read permission",
         [] {
             write_bytes("kestrion.cfg", kOld);
             ASSERT_EQ(chmod("kestrion.cfg", unreadable_mode()), 0);
         },
         true},
        {"a folder", [] { ASSERT_EQ(mkdir("kestrion.cfg", 0777), 0); }, false},
        {"a read error", [] { ASSERT_EQ(symlink("/proc/self/mem", "kestrion.cfg"), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("kestrion.cfg");
        std::filesystem::remove("debug.out");
        c.make();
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
        ASSERT_EQ(lstat("kestrion.cfg", &st), 0);
        if (c.other_user) {
            EXPECT_EQ(read_bytes("kestrion.cfg"), kOld);
            EXPECT_EQ(st.st_mode & 07777, unreadable_mode());
        }
        EXPECT_EQ(S_ISDIR(st.st_mode), std::string(c.what) == "a folder");
        EXPECT_EQ(S_ISLNK(st.st_mode), std::string(c.what) == "a read error");
        EXPECT_NE(text_of("debug.out").find("kestrion.cfg: "), std::string::npos) << text_of("debug.out");
        EXPECT_FALSE(std::filesystem::exists("kestrion.cfg.tmp"));
    }
}

}  // namespace

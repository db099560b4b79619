// The debug log (type 5) writes only a new file or a regular file that is
// none of the game's own: any other name is refused with a line on standard
// error, the file is left as it was, and the game goes on without a log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../common/files_fixture.h"
#include "config/config.h"
#include "config/debug.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

class DebugLog : public InTempDir {
protected:
    // Starts the console with "_DEBUG" = "5,NAME", writes a line, and gives
    // what it said on standard error.
    std::string log_to(const std::string& name) {
        pc::dos_setenv("_DEBUG", ("5," + name).c_str());
        ::testing::internal::CaptureStderr();
        dbg_reset_state();
        dbg_init();
        dbg_printf("a line of the log\n");
        std::string said = ::testing::internal::GetCapturedStderr();
        dbg_reset_state();
        return said;
    }
};

TEST_F(DebugLog, TheGamesOwnFilesAreNeverALog) {
    // Settings, scores, calibration, data files and programs, by any spelling
    // of their name, and through a link.
    const char* const names[] = {"kestrion.cfg", "kestrion.dat", "joystick.ksn", "lumo.lcr", "ksnsfx.dbk",
                                 "tom.22k",      "kestrion",     "ksnloops"};
    for (const char* name : names) {
        write_bytes(name, bytes_of("the game's own"));
        for (const std::string& spelling : {std::string(name), "C:\\" + std::string(name)}) {
            EXPECT_EQ(log_to(spelling),
                      "kestrion: _DEBUG: " + spelling + ": no debug log: one of the game's own files\n");
            EXPECT_EQ(read_bytes(name), bytes_of("the game's own")) << spelling;
        }
    }
    EXPECT_EQ(log_to("KESTRION.DAT"), "kestrion: _DEBUG: KESTRION.DAT: no debug log: one of the game's own files\n");
    std::filesystem::create_symlink("kestrion.dat", "trace.log");
    EXPECT_EQ(log_to("trace.log"), "kestrion: _DEBUG: trace.log: no debug log: one of the game's own files\n");
    EXPECT_EQ(read_bytes("kestrion.dat"), bytes_of("the game's own"));
    // A settings file of another name is the game's own too.
    cfg_setname("mine.ini");
    write_bytes("mine.ini", bytes_of("settings"));
    EXPECT_NE(log_to("mine.ini"), "");
    EXPECT_EQ(read_bytes("mine.ini"), bytes_of("settings"));
    cfg_setname("kestrion.cfg");
}

TEST_F(DebugLog, OnlyANewOrARegularFileIsWritten) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);  // an open for writing would wait for a reader
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("pipe", "to-pipe");
    const bool device = geteuid() == 0 && mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const char* name : {"pipe", "to-pipe", "folder"}) {
        EXPECT_EQ(log_to(name), std::string("kestrion: _DEBUG: ") + name +
                                    ": no debug log: not a regular file, or one that may not be written\n");
    }
    if (device) {
        EXPECT_NE(log_to("null"), "");
        struct stat st;
        ASSERT_EQ(stat("null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(log_to("no-such-folder/log.txt"),
              "kestrion: _DEBUG: no-such-folder/log.txt: no debug log: no such file or folder\n");

    // A new file, an old log, and a link to a log elsewhere are written.
    EXPECT_EQ(log_to("new.log"), "");
    EXPECT_EQ(read_bytes("new.log"), bytes_of("\x0c" "a line of the log\r\n"));
    write_bytes("old.log", bytes_of("an older run's log, longer than this one"));
    EXPECT_EQ(log_to("old.log"), "");
    EXPECT_EQ(read_bytes("old.log"), bytes_of("\x0c" "a line of the log\r\n"));
    std::filesystem::create_symlink("folder/real.log", "linked.log");
    EXPECT_EQ(log_to("linked.log"), "");
    EXPECT_EQ(read_bytes("folder/real.log"), bytes_of("\x0c" "a line of the log\r\n"));
    EXPECT_TRUE(std::filesystem::is_symlink("linked.log"));
}

}  // namespace

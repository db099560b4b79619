// The platform layer on Windows (run under wine): whole-file replacement
// over an existing file, the lock, binary files, devices under file names,
// UTF-8 names, Windows paths, the process's folders, the exit status, the
// console's Ctrl+C and the local calendar.  Each test runs in a fresh folder
// of its own, which is the current directory while it runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// An empty result stands both for an empty file and for one that could not be opened, so a
// comparison with "" alone does not show that the file exists. The bytes come back as stored, line
// ends included.
std::string read_all(const std::string& path) {
    std::string text;
    if (std::FILE* f = platform::open_regular(path, "rb")) {
        char buf[4096];
        // The count from fread is passed on to append, so zero bytes survive and the short last
        // block adds no stale bytes from the buffer.
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// Every file set up this way passes through replace_file, so a fault there shows up in nearly all
// the tests below. The length is passed on, so the text may hold zero bytes.
bool write_all(const std::string& path, const std::string& text) {
    return platform::replace_file(path, text.data(), text.size());
}

// SetUp makes the fresh folder current, which is why the tests can use bare file names. TearDown
// goes back to the old folder before it deletes, because Windows does not remove a folder that is
// some process's current directory.
class Win32 : public ::testing::Test {
protected:
    std::string dir, old_dir;

    void SetUp() override {
        old_dir = platform::current_directory();
        // The X's are filled in by create_private_file, which writes the finished name back into
        // t. The file only serves to find an unused name: it is closed and removed so that a
        // folder can take that name.
        std::string t = platform::temp_directory() + "/kestrion-win32-test-XXXXXX";
        std::FILE* f = platform::create_private_file(t);
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(std::remove(t.c_str()), 0);
        std::string error;
        ASSERT_TRUE(platform::make_directory(t, true, error)) << error;
        // Set only once the folder exists; a failed assertion above leaves dir empty.
        dir = t;
        ASSERT_TRUE(platform::change_directory(dir));
    }
    void TearDown() override {
        platform::change_directory(old_dir);
        remove_tree(dir);
    }
    // Children go first, since RemoveDirectoryW takes only empty folders. The attributes of a file
    // are reset before the delete because DeleteFileW refuses read-only files, and one test leaves
    // such a file behind. Failures are ignored.
    static void remove_tree(const std::string& path) {
        if (platform::kind_of(path) == platform::Kind::Directory) {
            for (const std::string& n : platform::list_directory(path)) remove_tree(path + "/" + n);
            ::RemoveDirectoryW(wide(path).c_str());
        } else {
            ::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(wide(path).c_str());
        }
    }
    // UTF-8 to UTF-16 for the direct Windows calls. One UTF-8 byte never yields more than one
    // UTF-16 unit, so size + 1 is enough room. The length -1 makes the count include the
    // terminator, which is then cut off: two kanji are 6 bytes, n is 3 and the result has 2 units.
    // A failed conversion gives an empty string.
    static std::wstring wide(const std::string& s) {
        std::wstring w(s.size() + 1, L'\0');
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
        w.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
        return w;
    }
};

TEST_F(Win32, AReplacementReplacesAnExistingFileAndLeavesNothingBehind) {
    // rename() keeps an existing file on Windows: each save after the first
    // would be lost.
    for (const char* text : {"first", "second, longer", "3"}) {
        // The lengths go 5, 14, 1: the last step would show a tail of the longer text if the file
        // were overwritten in place without being cut.
        ASSERT_TRUE(write_all("scores.dat", text));
        EXPECT_EQ(read_all("scores.dat"), text);
    }
    EXPECT_EQ(platform::list_directory("."), std::vector<std::string>{"scores.dat"});
    // A leftover of an interrupted replacement goes; the file beside it is replaced.
    ASSERT_TRUE(write_all("scores.dat.tmp", "stale"));
    ASSERT_TRUE(write_all("scores.dat", "fourth"));
    EXPECT_EQ(read_all("scores.dat"), "fourth");
    EXPECT_EQ(platform::list_directory("."), std::vector<std::string>{"scores.dat"});
}

TEST_F(Win32, AFileOpenElsewhereIsReplacedWholeOrNotAtAll) {
    // Whether a file that is open can be replaced depends on the Windows
    // version (wine refuses): either way it holds the old contents or the
    // new ones, and no temporary file is left.
    ASSERT_TRUE(write_all("kestrion.cfg", "old"));
    // This handle stays open across the replacement and is closed before the contents are checked.
    std::FILE* open = platform::open_regular("kestrion.cfg", "rb");
    ASSERT_NE(open, nullptr);
    std::string error;
    const bool replaced = platform::replace_file("kestrion.cfg", "new", 3, &error);
    std::fclose(open);
    EXPECT_EQ(read_all("kestrion.cfg"), replaced ? "new" : "old") << error;
    EXPECT_EQ(platform::list_directory("."), std::vector<std::string>{"kestrion.cfg"});
    // With the handle closed the replacement has to succeed, whichever way the first attempt went.
    EXPECT_TRUE(write_all("kestrion.cfg", "after"));
    EXPECT_EQ(read_all("kestrion.cfg"), "after");
}

TEST_F(Win32, WhatMayNotBeReplacedKeepsItsContents) {
    ASSERT_TRUE(write_all("locked.dat", "kept"));
    ASSERT_TRUE(::SetFileAttributesW(L"locked.dat", FILE_ATTRIBUTE_READONLY));
    std::string error;
    // The read-only attribute must be respected, not cleared to let the replacement through.
    EXPECT_FALSE(platform::replace_file("locked.dat", "x", 1, &error));
    EXPECT_EQ(error, "read-only");
    EXPECT_EQ(read_all("locked.dat"), "kept");
    ASSERT_TRUE(platform::make_directory("folder", false, error));
    EXPECT_FALSE(platform::replace_file("folder", "x", 1, &error));
    EXPECT_EQ(platform::kind_of("folder"), platform::Kind::Directory);
    // An empty listing shows that no temporary file was dropped inside the folder.
    EXPECT_EQ(platform::list_directory("folder"), std::vector<std::string>{});
}

TEST_F(Win32, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
    ASSERT_TRUE(write_all("scores.dat", "old"));
    if (!::CreateSymbolicLinkW(L"link.dat", wide(dir + "\\scores.dat").c_str(), 0))
        GTEST_SKIP() << "no symbolic links here (Windows gives them to administrators and developer mode)";
    // Creating the link can succeed where opening or resolving it does not work; an unchanged name
    // from resolve_links means that the link was not followed.
    if (read_all("link.dat") != "old" ||
        platform::resolve_links("link.dat") == "link.dat")
        GTEST_SKIP() << "the system does not follow the link it made (wine)";
    // Kept from before the write, so that the later comparison shows the link still leads to the
    // same target.
    const std::string end = platform::resolve_links("link.dat");
    EXPECT_EQ(end, dir + "/scores.dat");
    // If the link itself were replaced, scores.dat would still hold "old" and link.dat would have
    // become an ordinary file.
    ASSERT_TRUE(write_all("link.dat", "new"));
    EXPECT_EQ(read_all("scores.dat"), "new");
    EXPECT_EQ(platform::resolve_links("link.dat"), end);
    EXPECT_EQ(platform::resolve_links("missing.dat"), "missing.dat");
    std::vector<std::string> names = platform::list_directory(".");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.dat", "scores.dat"}));
}

TEST_F(Win32, EveryFileIsBinary) {
    // A Ctrl-Z byte ends a file read in text mode, and text mode writes
    // "\r\n" for "\n": neither may happen, with the C library's own fopen
    // either.
    const std::string bytes("a\x1a" "b\r\nc\nd", 8);
    for (const char* mode : {"w", "wb", "wt"}) {
        std::FILE* f = platform::open_regular("data.bin", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(read_all("data.bin"), bytes) << mode;
        // For "w" the second character is the terminator, so the file is read with "r"; only "wt"
        // is paired with "rt". The reading side must ignore the text flag as well.
        f = platform::open_regular("data.bin", mode[1] == 't' ? "rt" : "r");
        ASSERT_NE(f, nullptr);
        // The buffer is larger than the 8 bytes expected, so extra bytes would be noticed too.
        std::string back(64, '\0');
        back.resize(std::fread(back.data(), 1, back.size(), f));
        std::fclose(f);
        EXPECT_EQ(back, bytes) << mode;
    }
    // Without a "b" the C library follows the process's default mode; in text mode the file would
    // hold 6 bytes, not 5.
    std::FILE* f = std::fopen("plain.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    EXPECT_EQ(read_all("plain.txt"), "line\n");
}

TEST_F(Win32, ModesAppendAndCreateAsTheCLibraryDoes) {
    ASSERT_TRUE(write_all("log.txt", "one"));
    std::FILE* f = platform::open_regular("log.txt", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("two", f);
    std::fclose(f);
    EXPECT_EQ(read_all("log.txt"), "onetwo");
    // Cleared first, so that a value left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(platform::open_regular("log.txt", "wx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(platform::open_regular("missing.txt", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // Opening with "w" and writing nothing must already empty the file.
    f = platform::open_regular("log.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(read_all("log.txt"), "");
}

TEST_F(Win32, DevicesUnderFileNamesAreNeverOpened) {
    // Windows matches device names without regard to case, and a name such as nul.txt can mean the
    // device too.
    for (const char* name : {"NUL", "nul", "CON", "nul.txt", "COM1"}) {
        errno = 0;
        EXPECT_EQ(platform::open_regular(name, "r"), nullptr) << name;
        EXPECT_EQ(errno, EACCES) << name;
        EXPECT_EQ(platform::open_regular(name, "w"), nullptr) << name;
        EXPECT_FALSE(platform::replace_file(name, "x", 1)) << name;
    }
    EXPECT_EQ(platform::kind_of("NUL"), platform::Kind::Other);
    // None of the refused attempts may have created an ordinary file under these names.
    EXPECT_EQ(platform::list_directory("."), std::vector<std::string>{});
}

TEST_F(Win32, NamesOutsideTheCodePageWork) {
    const std::string folder = "Spiele \xc3\xa4\xc3\xb6\xc3\xbc";         // Spiele äöü
    const std::string name = "\xe6\x97\xa5\xe6\x9c\xac \xce\xb1.dat";    // 日本 α.dat
    std::string error;
    ASSERT_TRUE(platform::make_directory(folder, false, error)) << error;
    ASSERT_TRUE(write_all(folder + "/" + name, "bytes"));
    EXPECT_EQ(platform::list_directory(folder), std::vector<std::string>{name});
    EXPECT_EQ(platform::kind_of(folder + "\\" + name), platform::Kind::File);
    EXPECT_EQ(read_all(folder + "/" + name), "bytes");
    ASSERT_TRUE(platform::change_directory(folder));
    // The path comes back in UTF-8 with forward slashes, although the folder was also reached with
    // a backslash above.
    const std::string here = platform::current_directory();
    EXPECT_EQ(here, dir + "/" + folder);
    platform::FileLock lock;
    EXPECT_TRUE(lock.lock(name + ".lock", 0));
}

// Both holders live in this one process, so the lock must exclude per FileLock object and not
// merely per process.
TEST_F(Win32, TheLockExcludesASecondHolderUntilTheFirstLetsGo) {
    platform::FileLock first, second;
    ASSERT_TRUE(first.lock("scores.lock", 0));
    std::string error;
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(second.lock("scores.lock", 100, &error));
    // The limit is 90 and not 100 because GetTickCount advances in steps of roughly 10 to 16 ms,
    // so a full wait can measure short. The unsigned subtraction stays right when the counter
    // wraps.
    EXPECT_GE(::GetTickCount() - start, 90u);
    EXPECT_EQ(error, "held by another process");
    EXPECT_FALSE(second.locked());
    // Moving hands over the lock without releasing it: second must still fail until moved lets go.
    platform::FileLock moved = std::move(first);
    EXPECT_FALSE(second.lock("scores.lock", 0));
    moved.unlock();
    EXPECT_TRUE(second.lock("scores.lock", 0));
    EXPECT_FALSE(platform::FileLock().lock("NUL", 0));
    std::string err;
    ASSERT_TRUE(platform::make_directory("dir.lock", false, err));
    EXPECT_FALSE(platform::FileLock().lock("dir.lock", 0));
}

TEST_F(Win32, PathsWithDrivesAndBackslashes) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\Games\\Kestrion", true}, {"c:/games", true}, {"\\\\server\\share\\x", true}, {"/work", true},
        {"\\games", true}, {"games\\kestrion", false}, {"C:games", false}, {"kestrion.cfg", false}, {"", false},
    };
    // "C:games" is relative because it starts from the current folder of drive C, while "\\games"
    // counts as absolute even without a drive.
    for (const Case& c : cases) EXPECT_EQ(platform::is_absolute_path(c.path), c.absolute) << c.path;
    EXPECT_EQ(platform::user_path("C:\\Games\\Kestrion\\"), "C:/Games/Kestrion/");
    EXPECT_EQ(platform::user_path("saves\\one"), "saves/one");
    EXPECT_EQ(platform::user_path("\\\\server\\share"), "//server/share");
    // From the root of a drive: the current one, named.
    EXPECT_EQ(platform::user_path("\\games"), dir.substr(0, 2) + "/games");
    EXPECT_EQ(dir[1], ':');
}

TEST_F(Win32, TheProcesssFolders) {
    const std::string program = platform::program_directory();
    // Guards the index and back() below.
    ASSERT_GE(program.size(), 3u);
    EXPECT_EQ(program[1], ':');
    EXPECT_EQ(program.find('\\'), std::string::npos);
    EXPECT_NE(program.back(), '/');
    EXPECT_EQ(platform::kind_of(program + "/wtest_win32_platform.exe"), platform::Kind::File);
    const std::string temp = platform::temp_directory();
    EXPECT_EQ(platform::kind_of(temp), platform::Kind::Directory);
    EXPECT_EQ(temp.find('\\'), std::string::npos);
    // Data and settings: %APPDATA%, in a folder named as Windows users read it.
    const char* appdata = std::getenv("APPDATA");
    ASSERT_NE(appdata, nullptr);
    EXPECT_EQ(platform::user_data_directory(), platform::user_path(appdata));
    EXPECT_EQ(platform::user_config_directory(), platform::user_data_directory());
    EXPECT_EQ(platform::program_folder_name("kestrion"), "Kestrion");
    EXPECT_EQ(platform::user_name(), std::getenv("USERNAME"));
    bool found = false;
    // The list ends with a null pointer; rfind with position 0 matches only at the start of an
    // entry.
    for (char* const* e = platform::environment(); *e; ++e) found = found || std::string(*e).rfind("APPDATA=", 0) == 0;
    EXPECT_TRUE(found);
}

TEST_F(Win32, PrivateFilesHaveUniqueNames) {
    // Equal templates, with the first file still open when the second is made, must give different
    // names.
    std::string a = "save-XXXXXX", b = "save-XXXXXX";
    std::FILE* fa = platform::create_private_file(a);
    std::FILE* fb = platform::create_private_file(b);
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    std::fputs("x\n", fa);
    std::fclose(fa);
    std::fclose(fb);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('X'), std::string::npos);
    EXPECT_EQ(read_all(a), "x\n");
}

// Writes to stderr because EXPECT_EXIT matches its pattern against the child's stderr.
void say_status(int status) { std::fprintf(stderr, "ended with %d\n", status); }

TEST(Win32Exit, TheExitStatusReachesItsHandler) {
    EXPECT_EXIT(
        {
            platform::on_exit_status(say_status);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "ended with 3");
}

// Atomic because Windows runs console control handlers on a thread of their own.
std::atomic<int> g_end_requests{0};

// Run by the test below as a process of its own: it waits for Ctrl+Break,
// and ends with status 0 when its handler saw it and it went on after it.
TEST(Win32ConsoleChild, DISABLED_WaitsForCtrlBreak) {
    // Registered before the file "ready" appears: the parent sends the event as soon as it sees
    // that file, and without a handler Ctrl+Break would end the process.
    platform::on_end_request([] { g_end_requests.fetch_add(1); });
    std::FILE* ready = std::fopen("ready", "wb");
    ASSERT_NE(ready, nullptr);
    std::fclose(ready);
    // Waits at most about 10 seconds. The status is 0 only for exactly one request, so none or a
    // repeated one counts as failure.
    for (int i = 0; i < 1000 && g_end_requests.load() == 0; ++i) ::Sleep(10);
    std::exit(g_end_requests.load() == 1 ? 0 : 1);
}

TEST_F(Win32, CtrlBreakReachesTheHandlerAndTheProcessGoesOn) {
    // Sent to a process group of its own, so that no other program of this
    // console (or of wine) gets it.
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // Kept in a writable string because CreateProcessW may modify the command line; the quotes
    // allow for spaces in the path.
    std::wstring command = std::wstring(L"\"") + self +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=Win32ConsoleChild.*";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                 nullptr, &si, &pi));
    // The child inherits this folder as its current directory, so its "ready" file appears here.
    for (int i = 0; i < 1000 && platform::kind_of("ready") != platform::Kind::File; ++i) ::Sleep(10);
    // The id of the new process group is the child's process id. A new group starts with Ctrl+C
    // disabled, hence Ctrl+Break.
    const bool sent = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
    if (!sent) ::TerminateProcess(pi.hProcess, 2);
    ::WaitForSingleObject(pi.hProcess, 20000);
    // Stays 99 if the query fails, which cannot pass for success.
    DWORD status = 99;
    ::GetExitCodeProcess(pi.hProcess, &status);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    if (!sent) GTEST_SKIP() << "no console to send Ctrl+Break in";
    EXPECT_EQ(status, 0u);
}

TEST(Win32Time, TheLocalCalendarFollowsTheTimeZone) {
    // TZ counts hours west of Greenwich and utc_offset counts seconds east, so the signs are
    // opposite: JST-9 gives +32400 and hour 12 + 9 = 21, EST5EDT gives -18000 and hour 7.
    struct Case {
        const char* tz;
        int64_t at;
        int hour;
        int64_t offset;
    } cases[] = {
        {"TZ=UTC0", 946728000, 12, 0},                 // 2000-01-01 12:00 UTC
        {"TZ=EST5EDT", 946728000, 7, -5 * 3600},       // winter in New York
        {"TZ=JST-9", 946728000, 21, 9 * 3600},
    };
    // The C library takes up a changed TZ at _tzset, so it is called after each change. The empty
    // value after the loop removes the variable again.
    for (const Case& c : cases) {
        ::_putenv(c.tz);
        ::_tzset();
        const platform::LocalTime t = platform::local_time(c.at);
        EXPECT_EQ(t.hour, c.hour) << c.tz;
        EXPECT_EQ(t.utc_offset, c.offset) << c.tz;
        EXPECT_EQ(t.year, 2000) << c.tz;
    }
    ::_putenv("TZ=");
    ::_tzset();
}

}  // namespace

// The process: its folders and user, environment, the end requests,
// standard error, the local time, other programs and loaded libraries.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "fixture.h"
#include "platform/platform.h"

using namespace platform_test;

namespace {

// Sets (or, with null, removes) an environment variable for one scope.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not survive setenv or unsetenv.
        if (const char* v = std::getenv(name)) old_ = v, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Env() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set but empty, so that each is restored as
    // it was.
    bool had_ = false;
};

class Process : public InFolder {};

TEST_F(Process, TheUsersFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        const char* home;
        const char* data;    // XDG_DATA_HOME
        const char* config;  // XDG_CONFIG_HOME
        // An empty string means that no folder can be named. A relative or empty XDG value is
        // passed over in favour of HOME, and a HOME that is missing or relative counts for
        // nothing.
        std::string data_dir, config_dir;
    } cases[] = {
        {"/home/pat", nullptr, nullptr, "/home/pat/.local/share", "/home/pat/.config"},
        {"/home/pat", "/srv/data", "/srv/conf", "/srv/data", "/srv/conf"},
        {"/home/pat", "relative/data", "", "/home/pat/.local/share", "/home/pat/.config"},
        {nullptr, "/srv/data", nullptr, "/srv/data", ""},
        {"not/absolute", nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(no home)"));
        // All three live until the end of the pass, so both lookups below see the same
        // environment.
        Env home("HOME", c.home), data("XDG_DATA_HOME", c.data), config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(platform::user_data_directory(), c.data_dir);
        EXPECT_EQ(platform::user_config_directory(), c.config_dir);
    }
    {
        Env tmp("TMPDIR", "/var/scratch");
        EXPECT_EQ(platform::temp_directory(), "/var/scratch");
    }
    // An empty TMPDIR is treated like an unset one. The scope above has already put the inherited
    // value back, so this object saves that one.
    Env tmp("TMPDIR", "");
    EXPECT_EQ(platform::temp_directory(), "/tmp");
}

TEST_F(Process, WhereItRunsAndAsWhom) {
    EXPECT_EQ(platform::program_directory(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    ASSERT_EQ(::mkdir("inner", 0755), 0);
    EXPECT_TRUE(platform::change_directory("inner"));
    // The temporary folder may be reached through a link, so the expected path is made canonical
    // before the comparison.
    EXPECT_EQ(platform::current_directory(), std::filesystem::canonical(dir).string() + "/inner");
    errno = 0;
    EXPECT_FALSE(platform::change_directory("missing"));
    EXPECT_EQ(errno, ENOENT);

    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(platform::user_name(), me->pw_name);

    Env set("KESTRION_PLATFORM_TEST", "a=b");
    bool found = false;
    // The array ends with a null pointer. Whole "name=value" entries are compared, which also
    // shows that a value may contain an equals sign.
    for (char* const* e = platform::environment(); *e; ++e) found = found || std::string(*e) == "KESTRION_PLATFORM_TEST=a=b";
    EXPECT_TRUE(found);
}

// The child increments its own copy after the fork; the parent's stays 0, so the count comes back
// as the exit status.
std::atomic<int> g_end_requests{0};

TEST_F(Process, EndRequestsReachTheHandlerAndTheProcessGoesOn) {
    const int status = in_child([] {
        platform::on_end_request([] { ++g_end_requests; });
        // By default each of these signals ends the process; in_child would then give -1 instead
        // of 3.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::raise(sig);
        return g_end_requests.load();
    });
    EXPECT_EQ(status, 3);
}

TEST_F(Process, StandardErrorCanBeWrittenDirectlyAndSilenced) {
    // Run in a child because descriptor 2 is redirected for the whole process and not put back.
    const int status = in_child([] {
        const int file = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || ::dup2(file, 2) < 0) return 1;
        platform::write_error_output("one ", 4);
        {
            platform::QuietErrorOutput quiet;
            platform::write_error_output("hidden ", 7);
            // stderr is unbuffered, so this text goes out while the silencing object is still
            // alive, not after its scope ends.
            std::fputs("hidden too ", stderr);
        }
        std::fputs("two ", stderr);
        return platform::write_error_output("three", 5) ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text("stderr.txt"), "one two three");
}

TEST_F(Process, TheLocalCalendarFollowsTheTimeZone) {
    struct Case {
        const char* zone;
        int64_t seconds;
        // In TZ the sign counts westwards: "XYZ-3" is three hours ahead of UTC, giving an offset
        // of 10800, and "ABC+5" is five hours behind, so midnight on 29 February becomes 19:00 on
        // the 28th.
        platform::LocalTime expected;
    } cases[] = {
        {"UTC0", 0, {1970, 1, 1, 0, 0, 0, 0}},
        {"XYZ-3", 365 * 86400, {1971, 1, 1, 3, 0, 0, 3 * 3600}},
        {"ABC+5", 951782400, {2000, 2, 28, 19, 0, 0, -5 * 3600}},  // 2000-02-29 00:00 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The destructor restores TZ but not the zone the C library has loaded, hence another
        // tzset after the loop.
        Env zone("TZ", c.zone);
        ::tzset();
        const platform::LocalTime t = platform::local_time(c.seconds);
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.utc_offset, c.expected.utc_offset);
    }
    ::tzset();
}

TEST_F(Process, AnotherProgramRunsInsteadOrTheCallSaysWhyNot) {
    EXPECT_EQ(in_child([] {
                  // On success the child becomes the program "true" and exits with 0; the 7 is
                  // returned only if the call comes back.
                  platform::run_instead("true");
                  return 7;
              }),
              0);
    // Searched for in folders that every user may look into (a folder on the
    // inherited PATH that this user may not enter would make it EACCES).
    EXPECT_EQ(in_child([] {
                  ::setenv("PATH", "/usr/bin:/bin", 1);
                  // Here the call must return, with errno still telling why: 7 stands for the
                  // expected ENOENT, 8 for another error.
                  platform::run_instead("kestrion-no-such-program");
                  return errno == ENOENT ? 7 : 8;
              }),
              7);
}

TEST_F(Process, OrdinaryPermissionsForTheFilesCreatedLater) {
    EXPECT_EQ(in_child([] {
                  ::umask(0777);
                  // Under the mask 0777 the new file would have no permissions at all; this call
                  // must replace the mask for 0644 to result. The child keeps the change out of
                  // the test process.
                  platform::use_ordinary_file_permissions();
                  std::FILE* f = platform::open_regular("made.dat", "wb");
                  if (!f) return 1;
                  std::fclose(f);
                  return 0;
              }),
              0);
    EXPECT_EQ(mode_of("made.dat"), 0644u);
}

TEST_F(Process, SymbolsOnlyOfLibrariesAlreadyLoaded) {
    using Getpid = pid_t (*)();
    // The C library is already loaded in the test program, so the lookup can succeed. The caller
    // must supply the right function type, as the symbol comes back untyped.
    const auto found = reinterpret_cast<Getpid>(platform::loaded_library_symbol("libc.so.6", "getpid"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found(), ::getpid());
    EXPECT_EQ(platform::loaded_library_symbol("libc.so.6", "kestrion_no_such_symbol"), nullptr);
    // An unknown library gives null, the same answer as an unknown symbol in a loaded one.
    EXPECT_EQ(platform::loaded_library_symbol("libkestrion-no-such-library.so", "f"), nullptr);
}

}  // namespace

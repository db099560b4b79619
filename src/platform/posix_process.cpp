// The process on a POSIX system: its folders, user, environment, signals,
// standard error and the local time.
#include "platform/platform.h"
#include "platform/portable.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

// $VAR when it is an absolute path (a relative one is not taken), else
// $HOME/fallback; "" without a home.
std::string base_dir(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/" + fallback;
}

void (*g_end_handler)() = nullptr;

// Runs in signal context, so the handler it calls must keep to async-signal-safe work.
extern "C" void on_end_signal(int) {
    if (g_end_handler) g_end_handler();
}

}  // namespace

std::string temp_directory() {
    if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
#ifdef P_tmpdir
    return P_tmpdir;
#else
    return "/tmp";
#endif
}

std::string program_directory() {
    char buf[PATH_MAX];
    // readlink() writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    const std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string current_directory() {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

bool change_directory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string user_data_directory() { return base_dir("XDG_DATA_HOME", ".local/share"); }

std::string user_config_directory() { return base_dir("XDG_CONFIG_HOME", ".config"); }

std::string program_folder_name(const std::string& program) { return program; }

// Looks up the effective user first. A failed lookup, which includes an entry too large for buf,
// falls back to the environment. The name points into buf, and the return copies it out.
std::string user_name() {
    char buf[4096];
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name &&
        found->pw_name[0])
        return found->pw_name;
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

char* const* environment() { return environ; }

// Returns only when the exec fails; on success the new program has taken over the process. A name
// without a slash is searched for in PATH.
void run_instead(const std::string& program) {
    ::execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
}

// The handler travels as on_exit's void* argument, because a lambda that is to become a plain
// function pointer cannot capture it.
void on_exit_status(void (*handler)(int status)) {
#if defined(__EMSCRIPTEN__)
    // The browser's C library has no on_exit, and no program built for the
    // browser asks for its status at the end.
    (void)handler;
#else
    ::on_exit([](int status, void* h) { reinterpret_cast<void (*)(int)>(h)(status); }, reinterpret_cast<void*>(handler));
#endif
}

// Files asked for with 0666 come out as 0644 and folders asked for with 0777 as 0755.
void use_ordinary_file_permissions() { ::umask(022); }

void on_end_request(void (*handler)()) {
    // Stored before the signals are redirected, so that one arriving right after sigaction()
    // already finds it.
    g_end_handler = handler;
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR; poll-style waits still
    // end early.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

QuietErrorOutput::QuietErrorOutput() {
    // Text buffered so far still belongs on the real standard error, so it goes out before the
    // switch.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy there would be no way back, so standard error then stays as it is.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

QuietErrorOutput::~QuietErrorOutput() {
    // What was buffered during the quiet time must drain into /dev/null before the old descriptor
    // returns, or it would show up afterwards.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(static_cast<int>(saved_), STDERR_FILENO);
        ::close(static_cast<int>(saved_));
    }
}

LocalTime local_time(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // A time the C library cannot convert gives a default LocalTime.
    if (!localtime_r(&t, &local)) return LocalTime();
    return portable::calendar(local, local.tm_gmtoff);
}

}  // namespace platform

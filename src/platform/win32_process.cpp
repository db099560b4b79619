// The process on Windows: its folders, user, environment, the console's
// Ctrl+C and close, standard error and the local time.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/portable.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

using win32::utf8;
using win32::wide_path;

// The value of the environment variable `name` as UTF-8; "" when unset.
std::string environment_value(const wchar_t* name) {
    const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return "";
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name, value.data(), n);
    if (got == 0 || got >= n) return "";
    value.resize(got);
    return utf8(value, false);
}

// An absolute path with a drive ("C:\..." or "C:/...") or a server
// ("\\server\share\...").
bool absolute_windows_path(const std::string& p) {
    if (p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
        return true;
    return p.size() >= 3 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

// Without its separator at the end, unless it is a drive's root ("C:/").
std::string without_trailing_slash(std::string p) {
    while (p.size() > 3 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

// At the start: a console of its own is let go of; every file the C library
// opens is binary, the standard streams included, so that output and saved
// files are the same bytes as on other systems; the console shows the UTF-8
// the program writes, and gets its own code page back when the program ends.
UINT g_console_output_cp = 0;
void restore_console_code_page() {
    if (g_console_output_cp != 0) ::SetConsoleOutputCP(g_console_output_cp);
}
struct ProcessStart {
    ProcessStart() {
        // A console that only this process uses was made for it when it was
        // started from Explorer (or another program that starts console
        // programs in a console of their own): nobody reads it, so the
        // program lets go of it and its window closes, leaving the game's.
        // Started from cmd or PowerShell, it shares theirs and keeps it.
        DWORD processes[2];
        if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
        _fmode = _O_BINARY;
        for (int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
        g_console_output_cp = ::GetConsoleOutputCP();
        if (g_console_output_cp != 0 && g_console_output_cp != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
            std::atexit(restore_console_code_page);
        else
            g_console_output_cp = 0;
    }
} g_process_start;

void (*g_end_handler)() = nullptr;

// Runs on a thread of its own that the system starts.  Ctrl+C and
// Ctrl+Break are taken and the process goes on; for the console's close, a
// log-off or a shutdown the system ends the process as soon as this returns,
// so it waits (the system allows a few seconds) while the program saves and
// ends by itself.
BOOL WINAPI on_console_event(DWORD event) {
    if (!g_end_handler) return FALSE;
    g_end_handler();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(10000);
    return TRUE;
}

}  // namespace

// A path from the root of the current drive ("\\games") counts too: it is
// the same place from every folder of that drive.
bool is_absolute_path(const std::string& path) {
    return absolute_windows_path(path) || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

// A path from the root of a drive ("\\games") gets the current drive, so
// that it stays where it was when the current directory moves to another
// drive (the per-user folder is on C:).
std::string user_path(const std::string& given) {
    std::string path = given;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.size() >= 1 && path[0] == '/' && (path.size() == 1 || path[1] != '/')) {
        const std::string here = current_directory();
        if (here.size() >= 2 && here[1] == ':') path = here.substr(0, 2) + path;
    }
    return path;
}

std::string program_folder_name(const std::string& program) {
    std::string name = program;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string temp_directory() {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
    if (n == 0 || n > MAX_PATH + 1) return "C:/Windows/Temp";
    return without_trailing_slash(utf8(buf, n, true));
}

std::string program_directory() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return "";
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const std::string path = utf8(buf, true);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : without_trailing_slash(path.substr(0, slash + 1));
}

std::string current_directory() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return "";
    std::wstring buf(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, buf.data());
    if (got == 0 || got >= n) return "";
    buf.resize(got);
    return without_trailing_slash(utf8(buf, true));
}

bool change_directory(const std::string& path) {
    const std::wstring w = wide_path(path);
    if (w.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::SetCurrentDirectoryW(w.c_str())) return true;
    win32::errno_from_last_error();
    return false;
}

// Data and settings both go to the user's roaming application data
// (%APPDATA%), as Windows programs keep them; a relative setting is not taken.
std::string user_data_directory() {
    const std::string appdata = environment_value(L"APPDATA");
    return absolute_windows_path(appdata) ? without_trailing_slash(utf8(wide_path(appdata), true)) : "";
}

std::string user_config_directory() { return user_data_directory(); }

std::string user_name() {
    if (std::string name = environment_value(L"USERNAME"); !name.empty()) return name;
    wchar_t buf[257];
    DWORD n = 257;
    if (::GetUserNameW(buf, &n) && n > 1) return utf8(buf, n - 1, false);
    return "";
}

char* const* environment() {
    // The environment as UTF-8, made once from the system's wide strings.
    static std::vector<std::string> strings;
    static std::vector<char*> pointers;
    static bool made = false;
    if (!made) {
        made = true;
        if (wchar_t* block = ::GetEnvironmentStringsW()) {
            for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1)
                if (*p != L'=') strings.push_back(utf8(p, std::wcslen(p), false));  // "=C:=C:\..." are the drives' folders
            ::FreeEnvironmentStringsW(block);
        }
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    return pointers.data();
}

// Windows has no call that replaces a process: the program runs in this
// one's place (its console, its standard streams) and this process ends with
// its status when it ends.
void run_instead(const std::string& program) {
    const std::wstring w = win32::wide_path(program);
    if (w.empty()) {
        errno = ENOENT;
        return;
    }
    std::fflush(nullptr);
    const intptr_t status = ::_wspawnlp(_P_WAIT, w.c_str(), w.c_str(), static_cast<wchar_t*>(nullptr));
    if (status == -1) return;
    std::_Exit(static_cast<int>(status));
}

// The status exit() was called with: the programs are linked with exit()
// wrapped (-Wl,--wrap=exit), the C runtime's own call after main included.
namespace {
int g_exit_status = 0;
constexpr int kMaxExitHandlers = 8;
void (*g_exit_handlers[kMaxExitHandlers])(int) = {};
int g_exit_handler_count = 0;

}  // namespace

void record_exit_status(int status) { g_exit_status = status; }

void on_exit_status(void (*handler)(int status)) {
    // One std::atexit entry per handler, which calls it with the status.
    static void (*const callers[kMaxExitHandlers])() = {
        [] { g_exit_handlers[0](g_exit_status); }, [] { g_exit_handlers[1](g_exit_status); },
        [] { g_exit_handlers[2](g_exit_status); }, [] { g_exit_handlers[3](g_exit_status); },
        [] { g_exit_handlers[4](g_exit_status); }, [] { g_exit_handlers[5](g_exit_status); },
        [] { g_exit_handlers[6](g_exit_status); }, [] { g_exit_handlers[7](g_exit_status); }};
    if (!handler || g_exit_handler_count >= kMaxExitHandlers) return;
    g_exit_handlers[g_exit_handler_count] = handler;
    std::atexit(callers[g_exit_handler_count++]);
}

// A file's permissions on Windows come from its folder.
void use_ordinary_file_permissions() {}

void on_end_request(void (*handler)()) {
    g_end_handler = handler;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

QuietErrorOutput::QuietErrorOutput() {
    std::fflush(stderr);
    saved_ = ::_dup(2);
    const int null = ::_open("NUL", _O_WRONLY | _O_BINARY);
    if (saved_ >= 0 && null >= 0) ::_dup2(null, 2);
    if (null >= 0) ::_close(null);
}

QuietErrorOutput::~QuietErrorOutput() {
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::_dup2(static_cast<int>(saved_), 2);
        ::_close(static_cast<int>(saved_));
    }
}

LocalTime local_time(int64_t seconds) {
    const __time64_t t = static_cast<__time64_t>(seconds);
    struct tm local {};
    if (::_localtime64_s(&local, &t) != 0) return LocalTime();
    // The offset is the local calendar read as UTC, less the moment itself
    // (days from the civil date, counted from 1970-01-01).
    const int64_t year = local.tm_year + 1900, month = local.tm_mon + 1;
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + local.tm_mday - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    return portable::calendar(local, days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - seconds);
}

}  // namespace platform

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    platform::record_exit_status(status);
    __real_exit(status);
}

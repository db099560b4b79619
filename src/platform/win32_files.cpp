// Files, folders, the lock between processes and the writes to standard
// error on Windows.  Every path goes to the system as UTF-16 (the "W" calls),
// so names outside the local code page work; every file opens in binary mode.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/portable.h"
#include "platform/win32_text.h"

namespace platform {

namespace win32 {

std::wstring wide_path(const std::string& path) {
    std::wstring out;
    if (path.empty()) return out;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
    std::replace(out.begin(), out.end(), L'/', L'\\');
    return out;
}

std::string utf8(const wchar_t* text, size_t length, bool slashes) {
    std::string out;
    if (length == 0) return out;
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    if (slashes) std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

int errno_from_last_error() {
    int e;
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: e = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE: e = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: e = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: e = ENOSPC; break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY: e = EINVAL; break;
    default: e = EIO; break;
    }
    errno = e;
    return e;
}

}  // namespace win32

namespace {

using win32::errno_from_last_error;
using win32::wide_path;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a replacement waits for a file that another program holds open.
constexpr int kBusyFileWaitMs = 2000;

bool write_all(HANDLE h, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

// Closes `h` and keeps errno as it was.
void close_keeping_errno(HANDLE h) {
    const int e = errno;
    ::CloseHandle(h);
    errno = e;
}

// True when the open handle `h` is a file on a disk (not a console, a
// pipe, a printer or a serial port) and no folder.
bool is_regular(HANDLE h) {
    if (::GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A C library mode string as the access, the creation and the stream mode
// of the file; false for one that is not.
struct Mode {
    DWORD access = 0, creation = 0;
    int crt_flags = 0;
    const char* stream = nullptr;
    bool truncate = false;
};
bool parse_mode(const char* mode, Mode& m) {
    if (!mode || !*mode) return false;
    bool plus = false, exclusive = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+') plus = true;
        else if (*p == 'x') exclusive = true;
        else if (*p != 'b' && *p != 't') return false;  // every file is binary here
    }
    const DWORD rw = GENERIC_READ | GENERIC_WRITE;
    switch (mode[0]) {
    case 'r':
        if (exclusive) return false;
        m.access = plus ? rw : GENERIC_READ;
        m.creation = OPEN_EXISTING;
        m.crt_flags = plus ? _O_RDWR : _O_RDONLY;
        m.stream = plus ? "r+b" : "rb";
        break;
    case 'w':
        m.access = plus ? rw : GENERIC_WRITE;
        m.creation = exclusive ? CREATE_NEW : OPEN_ALWAYS;
        m.crt_flags = plus ? _O_RDWR : _O_WRONLY;
        m.stream = plus ? "w+b" : "wb";
        m.truncate = !exclusive;
        break;
    case 'a':
        if (exclusive) return false;
        m.access = plus ? rw : GENERIC_WRITE;
        m.creation = OPEN_ALWAYS;
        m.crt_flags = (plus ? _O_RDWR : _O_WRONLY) | _O_APPEND;
        m.stream = plus ? "a+b" : "ab";
        break;
    default: return false;
    }
    m.crt_flags |= _O_BINARY;
    return true;
}

}  // namespace

Kind kind_of(const std::string& path) {
    const std::wstring w = wide_path(path);
    if (w.empty()) return Kind::Absent;
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Absent;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Directory;
    // A device name ("CON", "NUL", "COM1", ...) answers as a file too: its
    // handle, opened without asking for any access, says what it is.
    const HANDLE h = ::CreateFileW(w.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Kind::Other;
    const bool disk = ::GetFileType(h) == FILE_TYPE_DISK;
    ::CloseHandle(h);
    return disk ? Kind::File : Kind::Other;
}

bool entry_exists(const std::string& path) {
    const std::wstring w = wide_path(path);
    return !w.empty() && ::GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> list_directory(const std::string& path) {
    std::vector<std::string> names;
    std::wstring pattern = wide_path(path);
    if (pattern.empty()) return names;
    if (pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
            names.push_back(win32::utf8(found.cFileName, std::wcslen(found.cFileName), false));
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    return names;
}

bool make_directory(const std::string& path, bool owner_only, std::string& error) {
    // A new folder takes the permissions of the one it is made in; under the
    // user's own folders (%APPDATA%, %TEMP%) those are the user's alone.
    (void)owner_only;
    const std::wstring w = wide_path(path);
    if (!w.empty() && ::CreateDirectoryW(w.c_str(), nullptr)) return true;
    if (w.empty()) ::SetLastError(ERROR_PATH_NOT_FOUND);
    error = std::strerror(errno_from_last_error());
    return false;
}

// The system follows the links itself when it opens the path; the file it
// reaches names the end of the chain (a symbolic link, a junction).  A path
// where nothing is (a link that leads nowhere included) is its own end.
std::string resolve_links(const std::string& path) {
    const std::wstring w = wide_path(path);
    if (w.empty()) return path;
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return path;
    const HANDLE h = ::CreateFileW(w.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring end(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, end.data(), static_cast<DWORD>(end.size()), FILE_NAME_NORMALIZED);
    if (n >= end.size()) {
        end.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(h, end.data(), static_cast<DWORD>(end.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(h);
    if (n == 0 || n >= end.size()) return std::string();
    end.resize(n);
    // "\\?\C:\..." or "\\?\UNC\server\...": the forms without the prefix.
    if (end.rfind(L"\\\\?\\UNC\\", 0) == 0) end = L"\\\\" + end.substr(8);
    else if (end.rfind(L"\\\\?\\", 0) == 0) end = end.substr(4);
    return win32::utf8(end, true);
}

std::FILE* open_regular(const std::string& path, const char* mode) {
    Mode m;
    if (!parse_mode(mode, m)) {
        errno = EINVAL;
        return nullptr;
    }
    // Something other than a regular file under the name is not opened for
    // reading or writing at all: opening a device can already do something.
    if (const Kind k = kind_of(path); k == Kind::Directory || k == Kind::Other) {
        errno = EACCES;
        return nullptr;
    }
    const std::wstring w = wide_path(path);
    if (w.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Shared for deleting too, so that a file the game has open can still be
    // replaced whole.
    const HANDLE h = ::CreateFileW(w.c_str(), m.access, kShareAll, nullptr, m.creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno_from_last_error();
        return nullptr;
    }
    if (!is_regular(h)) {
        ::CloseHandle(h);
        errno = EACCES;
        return nullptr;
    }
    if (m.truncate && !::SetEndOfFile(h)) {
        errno_from_last_error();
        close_keeping_errno(h);
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), m.crt_flags);
    if (fd < 0) {
        close_keeping_errno(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, m.stream);
    if (!f) {
        const int e = errno;
        ::_close(fd);
        errno = e;
    }
    return f;
}

bool replace_file(const std::string& path, const void* data, size_t size, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    auto fail_errno = [&]() { return fail(std::strerror(errno)); };
    if (path.empty()) {
        errno = ENOENT;
        return fail_errno();
    }
    // A link stays; the file it leads to is replaced.
    const std::string end = resolve_links(path);
    if (end.empty()) return fail("a chain of links that ends nowhere");
    const std::wstring target = wide_path(end);

    // A file that is there must be a regular file this process may write;
    // one marked read-only is read-only for everyone.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || kind_of(end) != Kind::File) {
            errno = EACCES;
            return fail("not a regular file");
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return fail("read-only");
        }
        const HANDLE probe = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            errno_from_last_error();
            return fail_errno();
        }
        ::CloseHandle(probe);
    }

    // One fixed name beside the target: what an interrupted replacement left
    // there goes now, so leftovers never pile up.
    const std::wstring temp = target + L".tmp";
    if (!::DeleteFileW(temp.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        errno_from_last_error();
        return fail_errno();
    }
    const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno_from_last_error();
        return fail_errno();
    }
    bool ok = write_all(h, data, size) && ::FlushFileBuffers(h);
    int why = ok ? 0 : errno_from_last_error();
    if (!::CloseHandle(h) && ok) {
        ok = false;
        why = errno_from_last_error();
    }
    // Unlike rename(), which keeps an existing file here, this replaces it,
    // and returns only once the move is on the disk.  A file that another
    // program has open just then (another copy of the game reading the
    // scores, a virus scanner, an indexer) can refuse it for a moment: the
    // move is tried again for a while before the save gives up.
    if (ok) {
        const portable::Attempt moved = portable::keep_trying(kBusyFileWaitMs, [&] {
            if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return portable::Attempt::Taken;
            const DWORD error = ::GetLastError();
            why = errno_from_last_error();
            return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? portable::Attempt::Busy
                                                                                     : portable::Attempt::Failed;
        });
        ok = moved == portable::Attempt::Taken;
    }
    if (!ok) {
        ::DeleteFileW(temp.c_str());
        errno = why;
        return fail_errno();
    }
    return true;
}

bool write_error_output(const void* data, size_t size) {
    const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    return write_all(h, data, size);
}

std::FILE* create_private_file(std::string& path) {
    if (path.size() < 6 || path.compare(path.size() - 6, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static std::atomic<uint32_t> counter{0};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint64_t n = (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^
                     static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
        for (size_t i = path.size() - 6; i < path.size(); ++i) {
            path[i] = kLetters[n % 36];
            n /= 36;
        }
        const std::wstring w = wide_path(path);
        // The folder's permissions are the file's: the temporary folder of a
        // Windows user is that user's alone.
        const HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            errno_from_last_error();
            return nullptr;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            close_keeping_errno(h);
            ::DeleteFileW(w.c_str());
            return nullptr;
        }
        std::FILE* f = ::_fdopen(fd, "wb");
        if (!f) {
            const int e = errno;
            ::_close(fd);
            ::DeleteFileW(w.c_str());
            errno = e;
        }
        return f;
    }
    errno = EEXIST;
    return nullptr;
}

// --- the lock ---------------------------------------------------------------------

// A new lock file takes the permissions that its folder gives, as every new
// file does here: the guarded file's are not copied.
bool FileLock::lock(const std::string& path, int wait_ms, std::string* error, const std::string& /*guarded*/) {
    unlock();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const std::wstring w = wide_path(path);
    if (w.empty()) {
        errno = ENOENT;
        return fail(std::strerror(errno));
    }
    if (kind_of(path) == Kind::Other) {
        errno = EACCES;
        return fail("not a regular file");
    }
    const HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(std::strerror(errno_from_last_error()));
    if (!is_regular(h)) {
        ::CloseHandle(h);
        errno = EACCES;
        return fail("not a regular file");
    }
    // A lock of the whole range through this handle: a second handle, of
    // this process or another, is refused it, and the system lets go of it
    // when the handle closes, which it does when the process ends.
    const portable::Attempt answer = portable::keep_trying(wait_ms, [&] {
        OVERLAPPED at {};
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at))
            return portable::Attempt::Taken;
        const DWORD why = ::GetLastError();
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) return portable::Attempt::Busy;
        errno_from_last_error();
        return portable::Attempt::Failed;
    });
    if (answer == portable::Attempt::Taken) {
        handle_ = reinterpret_cast<intptr_t>(h);
        return true;
    }
    close_keeping_errno(h);
    return fail(answer == portable::Attempt::Busy ? "held by another process" : std::strerror(errno));
}

void FileLock::unlock() {
    if (handle_ < 0) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

}  // namespace platform

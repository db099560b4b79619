// Files, folders, the lock between processes and the writes to standard
// error on a POSIX system.
#include "platform/platform.h"
#include "platform/portable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The folder part of `path` ("." when there is none).
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The open(2) flags and the stream mode of a C library mode string; false
// for one that is not.
bool parse_mode(const char* mode, int& flags, const char*& stream_mode, bool& truncate) {
    if (!mode || !*mode) return false;
    bool plus = false, exclusive = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+') plus = true;
        else if (*p == 'x') exclusive = true;
        else if (*p != 'b' && *p != 't') return false;  // binary and text are one here
    }
    truncate = false;
    switch (mode[0]) {
    case 'r':
        if (exclusive) return false;
        flags = plus ? O_RDWR : O_RDONLY;
        stream_mode = plus ? "r+b" : "rb";
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | (exclusive ? O_EXCL : 0);
        stream_mode = plus ? "w+b" : "wb";
        truncate = !exclusive;
        break;
    case 'a':
        if (exclusive) return false;
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        stream_mode = plus ? "a+b" : "ab";
        break;
    default: return false;
    }
    return true;
}

// Closes `fd` and keeps errno as it was.
void close_keeping_errno(int fd) {
    const int e = errno;
    ::close(fd);
    errno = e;
}

}  // namespace

Kind kind_of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Kind::Absent;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    return Kind::Other;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_directory(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

bool make_directory(const std::string& path, bool owner_only, std::string& error) {
    if (::mkdir(path.c_str(), owner_only ? 0700 : 0777) == 0) return true;
    error = std::strerror(errno);
    return false;
}

std::string resolve_links(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return std::string();
        link.resize(static_cast<size_t>(n));
        at = link[0] == '/' ? link : directory_of(at) + "/" + link;
    }
    errno = ELOOP;
    return std::string();
}

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string user_path(const std::string& given) { return given; }

std::FILE* open_regular(const std::string& path, const char* mode) {
    int flags = 0;
    const char* stream_mode = nullptr;
    bool truncate = false;
    if (!parse_mode(mode, flags, stream_mode, truncate)) {
        errno = EINVAL;
        return nullptr;
    }
    // Something other than a regular file under the name is not opened at
    // all: opening a device or a pipe can already do something.
    if (const Kind k = kind_of(path); k == Kind::Directory || k == Kind::Other) {
        errno = EACCES;
        return nullptr;
    }
    // Opened without waiting, so that a pipe put there meanwhile cannot
    // hold the program, then checked once more before anything is done.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENXIO || errno == EISDIR) errno = EACCES;  // a pipe without reader, a folder
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return nullptr;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        close_keeping_errno(fd);
        return nullptr;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, stream_mode);
    if (!f) close_keeping_errno(fd);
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
    const std::string target = resolve_links(path);
    if (target.empty()) return fail("a chain of symbolic links that ends nowhere");

    // A file that is there must be a regular file this process may write;
    // one without any write permission is read-only for everyone.
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    mode_t mode;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            errno = EACCES;
            return fail("not a regular file");
        }
        if ((old.st_mode & 0222) == 0) {
            errno = EACCES;
            return fail("read-only");
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail_errno();
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // One fixed name beside the target: what an interrupted replacement left
    // there goes now, so leftovers never pile up.
    const std::string temp = target + ".tmp";
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail_errno();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail_errno();
    // The new file takes the old one's permissions (and owner, where the
    // process may give it), or the ordinary ones for a new file.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    (void)::fchmod(fd, mode);  // a failed chmod is no reason to lose the contents
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = why;
        return fail_errno();
    }
    // Makes the rename itself durable.
    const int dfd = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool write_error_output(const void* data, size_t size) { return write_all(STDERR_FILENO, data, size); }

std::FILE* create_private_file(std::string& path) {
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = e;
    }
    return f;
}

// --- the lock ---------------------------------------------------------------------

bool FileLock::lock(const std::string& path, int wait_ms, std::string* error, const std::string& guarded) {
    unlock();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        // A new lock file may be written by whoever may write the file it
        // guards, so that every player of a shared folder can take it.
        struct stat like;
        if (!guarded.empty() && ::stat(guarded.c_str(), &like) == 0 && S_ISREG(like.st_mode))
            (void)::fchmod(fd, like.st_mode & 0666);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return fail("not a regular file");
    }
    // A lock of the open file (not of the process) where the system has
    // one: it excludes another lock of the same process too, and it goes
    // with the last descriptor of the file, which the system closes when
    // the process dies.
#ifdef F_OFD_SETLK
    int command = F_OFD_SETLK;
#else
    int command = F_SETLK;
#endif
    const portable::Attempt answer = portable::keep_trying(wait_ms, [&] {
        for (;;) {
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;  // the whole file, however long
            if (::fcntl(fd, command, &range) == 0) return portable::Attempt::Taken;
#ifdef F_OFD_SETLK
            if (errno == EINVAL && command == F_OFD_SETLK) {  // a system without open-file locks
                command = F_SETLK;
                continue;
            }
#endif
            return errno == EACCES || errno == EAGAIN || errno == EINTR ? portable::Attempt::Busy
                                                                         : portable::Attempt::Failed;
        }
    });
    if (answer == portable::Attempt::Taken) {
        handle_ = fd;
        return true;
    }
    close_keeping_errno(fd);
    return fail(answer == portable::Attempt::Busy ? "held by another process" : std::strerror(errno));
}

void FileLock::unlock() {
    if (handle_ < 0) return;
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace platform

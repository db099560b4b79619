#include "config/savefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/debug.h"
#include "pc/dos.h"

namespace {

// The directory part of `name` ("." when there is none).
std::string directory_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

// The file a save of `name` has to replace: `name` itself, or where its
// chain of symbolic links ends (which need not exist yet).  Empty when the
// chain is too long or cannot be read.
std::string save_target(const char* name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return std::string();
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : directory_of(path) + "/" + link;
    }
    return std::string();
}

bool write_all(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::FILE* file_open_saved(const char* name, bool& unreadable) {
    unreadable = false;
    std::FILE* f = dos_fopen(name, "rb");
    if (!f && errno != ENOENT) {
        unreadable = true;
        dbg_printf("%s: cannot be read (%s); kept as it is, not saved\n", name, std::strerror(errno));
    }
    return f;
}

bool file_read_failed(std::FILE* f, const char* name) {
    if (!f || !std::ferror(f)) return false;
    dbg_printf("%s: read error; kept as it is, not saved\n", name);
    return true;
}

bool file_replace(const char* name, const void* data, size_t len) {
    if (!name || !*name) return false;
    const std::string target = save_target(name);
    if (target.empty()) return false;

    // A file that is there must be a regular file this process may write;
    // one without any write permission is read-only for everyone.
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    mode_t mode;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return false;
        if ((old.st_mode & 0222) == 0) return false;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // One fixed name beside the target: what an interrupted save left there
    // goes now, so leftovers never pile up.
    const std::string temp = target + ".tmp";
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The new file takes the old one's permissions (and owner, where the
    // process may give it), or the ordinary ones for a new file.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    (void)::fchmod(fd, mode);  // a failed chmod is no reason to lose the save
    bool ok = write_all(fd, data, len) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Makes the rename itself durable.
    const int dfd = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

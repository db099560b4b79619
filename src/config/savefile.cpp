#include "config/savefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directory part of `name` ("." when there is none), for the fsync that
// makes the rename itself durable.
void directory_of(const char* name, char* out, size_t size) {
    const char* slash = std::strrchr(name, '/');
    if (!slash) {
        std::snprintf(out, size, ".");
    } else if (slash == name) {
        std::snprintf(out, size, "/");
    } else {
        std::snprintf(out, size, "%.*s", static_cast<int>(slash - name), name);
    }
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

bool file_replace(const char* name, const void* data, size_t len) {
    if (!name || !*name) return false;
    char temp[4096];
    int w = std::snprintf(temp, sizeof temp, "%s.XXXXXX", name);
    if (w < 0 || static_cast<size_t>(w) >= sizeof temp) return false;

    int fd = ::mkstemp(temp);
    if (fd < 0) return false;
    // mkstemp creates the file for its owner only; give the new file the
    // permissions of the old one, or the ordinary ones for a new file.
    struct stat old;
    mode_t mode;
    if (::stat(name, &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);  // a failed chmod is no reason to lose the save
    bool ok = write_all(fd, data, len) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp, name) != 0) ok = false;
    if (!ok) {
        ::unlink(temp);
        return false;
    }
    char dir[4096];
    directory_of(name, dir, sizeof dir);
    int dfd = ::open(dir, O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

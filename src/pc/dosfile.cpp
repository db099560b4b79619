// The runtime's files on DOS names: open, the whole-file saves and their
// locks, remove, temporary files and the standard error device, on the
// host's files through the platform layer.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "pc/dos.h"
#include "pc/dosname.h"
#include "pc/machine.h"
#include "platform/platform.h"

namespace {

// The host file of the DOS name `name`: on the drive, or a whole path of the
// host that the drive does not hold (the tests' own files).  False, with
// errno ENOENT, for a name that is neither.
bool host_file(const char* name, bool create, std::string& path) {
    if (pc::dos_host_path(name, create, path)) return true;
    if (name[0] == '/') {
        path = name;
        return true;
    }
    errno = ENOENT;
    return false;
}

std::string g_tmpdir;

// The locks that dos_lock_saved hands out, by handle.  A save holds one at a
// time; the few places are for the saves of different files.
platform::FileLock g_locks[4];

}  // namespace

std::FILE* dos_fopen(const char* dos_name, const char* mode) {
    if (!dos_name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool creating = mode[0] == 'w' || mode[0] == 'a';
    const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
    std::string name;
    if (!host_file(dos_name, creating, name)) {
        // A file to read that the drive lacks may come from the data folders.
        bool found = false;
        if (reading) {
            for (const std::string& dir : pc::config().data_dirs) {
                if (pc::dos_host_path(dos_name, false, name, dir)) {
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            errno = ENOENT;
            return nullptr;
        }
    }
    return platform::open_regular(name, mode);
}

const char* dos_file_target(const char* name) {
    static std::string target;
    std::string path;
    if (!name || !*name || !host_file(name, true, path)) return nullptr;
    target = platform::resolve_links(path);
    return target.empty() ? nullptr : target.c_str();
}

std::FILE* dos_open_saved(const char* name, bool& unreadable) {
    std::FILE* f = dos_fopen(name, "rb");
    unreadable = !f && errno != ENOENT;
    return f;
}

bool dos_replace(const char* name, const void* data, size_t len) {
    std::string path;
    if (!name || !*name || !host_file(name, true, path)) return false;
    return platform::replace_file(path, data, len);
}

int dos_remove(const char* name) {
    if (name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string path;
    if (!host_file(name, false, path)) return -1;
    return std::remove(path.c_str());
}

const char* dos_tmpdir() {
    const char* t = dos_getenv("TMPDIR");
    if (t != nullptr && *t != '\0') return t;
    g_tmpdir = platform::temp_directory();
    return g_tmpdir.c_str();
}

std::FILE* dos_mkstemp(char* name) {
    if (!name) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path = name;
    std::FILE* f = platform::create_private_file(path);
    if (f) std::memcpy(name, path.data(), path.size());
    return f;
}

int dos_lock_saved(const char* name, unsigned wait_ms) {
    std::string path;
    if (!name || !*name) {
        errno = ENOENT;
        return -1;
    }
    if (!host_file(name, true, path)) return -1;
    // Beside the file that a save replaces, so that copies that reach it
    // through different links still share one lock.
    std::string target = platform::resolve_links(path);
    if (target.empty()) target = path;
    for (int h = 0; h < static_cast<int>(std::size(g_locks)); ++h) {
        if (g_locks[h].locked()) continue;
        const int wait = wait_ms > 600000u ? 600000 : static_cast<int>(wait_ms);
        if (!g_locks[h].lock(target + ".lock", wait, nullptr, target)) return -1;
        return h;
    }
    errno = EMFILE;  // DOS: too many open files
    return -1;
}

void dos_unlock_saved(int handle) {
    if (handle >= 0 && handle < static_cast<int>(std::size(g_locks))) g_locks[handle].unlock();
}

int dos_eputs(const char* text) {
    if (!text) return -1;
    return platform::write_error_output(text, std::strlen(text)) ? 0 : -1;
}

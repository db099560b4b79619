// The mapping of DOS file names to host files, and the runtime's remove on
// top of it (dos_fopen, in dos.cpp, maps its names here too).

#include "pc/dosname.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/dos.h"

namespace pc {
namespace {

bool same_ignoring_case(const std::string& a, const char* b) {
    size_t n = a.size();
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of host directory `dir` that DOS would take for `part`: the
// exact spelling when it exists, else the first (in byte order) that
// differs only in case.  Empty when none.
std::string find_entry(const std::string& dir, const std::string& part) {
    struct stat st;
    const std::string exact = dir + "/" + part;
    if (::lstat(exact.c_str(), &st) == 0) return part;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        if (same_ignoring_case(part, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool dos_host_path(const char* name, bool create, std::string& out, const std::string& root) {
    if (name == nullptr) return false;
    const char* p = name;
    if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        if (std::toupper(static_cast<unsigned char>(p[0])) != 'C') return false;
        p += 2;
    }
    // The parts of the name; "." stays, ".." goes up but never above the
    // drive's root.
    std::vector<std::string> parts;
    std::string part;
    for (const char* q = p;; ++q) {
        if (*q == '\\' || *q == '/' || *q == '\0') {
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
            if (*q == '\0') break;
        } else {
            part += *q;
        }
    }
    if (parts.empty()) return false;
    std::string dir = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string found = find_entry(dir, parts[i]);
        if (found.empty()) {
            if (!(create && i + 1 == parts.size())) return false;
            found = parts[i];
        }
        dir += "/" + found;
    }
    out = dir;
    return true;
}

}  // namespace pc

int dos_remove(const char* name) {
    if (name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string path;
    if (pc::dos_host_path(name, false, path)) return std::remove(path.c_str());
    if (name[0] == '/') return std::remove(name);
    errno = ENOENT;
    return -1;
}

// The mapping of DOS file names to host files (the runtime's files, in
// dosfile.cpp, map their names here), and the runtime's comparison of names
// that ignores case.

#include "pc/dosname.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "pc/dos.h"
#include "platform/platform.h"

namespace pc {
namespace {

// The entry of host directory `dir` that DOS would take for `part`: the
// exact spelling when it exists, else the first (in byte order) that
// differs only in case.  Empty when none.
std::string find_entry(const std::string& dir, const std::string& part) {
    if (platform::entry_exists(dir + "/" + part)) return part;
    std::string best;
    for (const std::string& name : platform::list_directory(dir)) {
        if (name.size() == part.size() && dos_stricmp(name.c_str(), part.c_str()) == 0 &&
            (best.empty() || best > name))
            best = name;
    }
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

namespace {

int fold(char c) {
    const int u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

}  // namespace

int dos_strnicmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int ca = fold(a[i]), cb = fold(b[i]);
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

int dos_stricmp(const char* a, const char* b) { return dos_strnicmp(a, b, static_cast<size_t>(-1)); }

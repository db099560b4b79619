// File helpers shared by the builders.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mkdata.h"
#include "platform/platform.h"

namespace mkdata {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Replaced whole through the platform layer: a plain rename keeps an
    // existing file on some systems (Windows), so a second build would fail.
    std::string why;
    if (!platform::replace_file(path, bytes.data(), bytes.size(), &why)) {
        std::fprintf(stderr, "mkdata: cannot write '%s': %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool read_text(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkdata: cannot read '%s'\n", path.c_str());
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace mkdata

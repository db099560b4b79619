// File helpers shared by the builders.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "mkdata.h"

namespace mkdata {

// Writes byte vectors so that the target name holds either its earlier content or the whole new
// file, and reads whole files into strings; both report a failure on standard error and return
// false.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mkdata: cannot write '%s'\n", tmp.c_str());
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    // Syncing before the rename keeps the final name from pointing at data not yet on disk. The
    // close runs even after an earlier failure.
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "mkdata: cannot write '%s'\n", path.c_str());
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

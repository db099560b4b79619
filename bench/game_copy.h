// The whole-program benches run the game in a copy of its directory, so
// that the settings and scores it writes stay out of the build.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

inline std::string game_copy(const std::string& from = KESTRION_GAME_DIR) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kestrion-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return ".";
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "kestrion" || name == "kestrion.cfg" || name == "kestrion.dat" ||
            name == "debug.out")
            continue;
        std::error_code ec;
        fs::copy_file(entry.path(), fs::path(dir) / name, ec);
    }
    return dir;
}

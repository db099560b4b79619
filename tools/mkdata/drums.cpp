// Builds the drum kit and the demo loop library from data/drums/: each
// recipe in kit/ becomes a thump file NAME.22k (raw unsigned 8-bit samples
// at 22050 Hz, at most 6144 of them, starting and ending at silence), and
// demo.txt, written in the loop language, becomes demo.drl behind a short
// header ended by Ctrl-Z.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mkdata.h"

namespace mkdata {

namespace {

constexpr size_t kThumpMax = 6144;
// The loader skips a header only when its Ctrl-Z lies within 80 bytes.
const char kLibraryHeader[] = "Kestrion demo drum loops\r\n\x1A\r\n";

}  // namespace

bool build_drums(const std::string& data_dir, const std::string& out_dir) {
    namespace fs = std::filesystem;
    const fs::path kit = fs::path(data_dir) / "drums" / "kit";
    std::vector<fs::path> recipes;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kit, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") recipes.push_back(e.path());
    if (ec || recipes.empty()) {
        std::fprintf(stderr, "mkdata: no drum recipes in '%s'\n", kit.string().c_str());
        return false;
    }
    std::sort(recipes.begin(), recipes.end());
    for (const fs::path& f : recipes) {
        std::string text;
        if (!read_text(f.string(), text)) return false;
        std::vector<uint8_t> samples;
        const std::string name = f.filename().string();
        if (!synthesise_recipe(name, text, samples)) return false;
        if (samples.size() > kThumpMax) {
            std::fprintf(stderr, "mkdata: %s: %zu samples; a thump has at most %zu\n", name.c_str(), samples.size(),
                         kThumpMax);
            return false;
        }
        if (!write_file((fs::path(out_dir) / (f.stem().string() + ".22k")).string(), samples)) return false;
    }

    std::string loops;
    if (!read_text((fs::path(data_dir) / "drums" / "demo.txt").string(), loops)) return false;
    const std::string library = kLibraryHeader + loops;
    return write_file((fs::path(out_dir) / "demo.drl").string(), std::vector<uint8_t>(library.begin(), library.end()));
}

}  // namespace mkdata

// Puts the help text "readme.ksn" into the game directory.  Every line must
// fit the viewer's screen with a column to spare on each side once its tabs
// are expanded; a wider line stops the build.
#include <cstdio>
#include <sstream>

#include "mkdata.h"

namespace mkdata {

bool build_readme(const std::string& data_dir, const std::string& out_dir) {
    std::string text;
    if (!read_text(data_dir + "/readme/readme.txt", text)) return false;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t width = 0;
        for (char c : line) width = c == '\t' ? (width / 4 + 1) * 4 : width + 1;
        if (width > static_cast<size_t>(kReadmeColumns)) {
            std::fprintf(stderr, "mkdata: readme.txt line %d: %zu columns, at most %d\n", line_no, width,
                         kReadmeColumns);
            return false;
        }
    }
    return write_file(out_dir + "/readme.ksn", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace mkdata

// The colour map "ksncolor.xxx": one colour a byte cell of the 640 x 480
// game screen (80 cells a row, 480 rows), painted from the short list of
// regions in data/colormap/ksncolor.txt.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata.h"

namespace mkdata {

namespace {

// The map is stored row by row, so the cell in column c of row r is byte r * 80 + c.
constexpr int kCols = 80, kRows = 480;

bool fail(const std::string& src, int line, const std::string& why) {
    std::fprintf(stderr, "mkdata: %s:%d: %s\n", src.c_str(), line, why.c_str());
    return false;
}

bool bright(long c) { return c >= 9 && c <= 15; }

}  // namespace

// Commands are applied in file order, so a later region paints over an earlier one and a late fill
// wipes out everything before it. Output is written only after the whole list has been accepted.
bool build_colormap(const std::string& data_dir, const std::string& out_dir) {
    const std::string src = data_dir + "/colormap/ksncolor.txt";
    std::string text;
    if (!read_text(src, text)) return false;
    std::vector<uint8_t> map(kCols * kRows, 0);
    bool filled = false;
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string cmd;
        // Blank lines give no word and are skipped. A # counts only at the start of the first
        // word; after the figures it is an error.
        if (!(words >> cmd) || cmd[0] == '#') continue;
        std::vector<long> v;
        long n;
        while (words >> n) v.push_back(n);
        if (!words.eof()) return fail(src, lineno, "expected numbers");
        // Every command ends with its colour, so it is checked here once; the range also lets it
        // fit a byte.
        if (v.empty() || !bright(v.back())) return fail(src, lineno, "colour must be 9..15");
        const uint8_t colour = uint8_t(v.back());
        if (cmd == "fill" && v.size() == 1) {
            std::fill(map.begin(), map.end(), colour);
            filled = true;
        } else if (cmd == "ring" && v.size() == 5) {
            // Distances are compared at the cell's centre, (8c + 3.5, r + 0.5),
            // in half pixels so that everything stays in integers.
            const long cx2 = 2 * v[0], cy2 = 2 * v[1];
            // Doubling distances makes their squares four times as large, hence the 4.
            const long in2 = 4 * v[2] * v[2], out2 = 4 * v[3] * v[3];
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    // With the centre at (320, 240), column 40 of row 240 gives dx = 7, dy = 1 and
                    // d2 = 50.
                    const long dx = 16 * c + 7 - cx2, dy = 2 * r + 1 - cy2;
                    const long d2 = dx * dx + dy * dy;
                    // The inner edge is included and the outer one is not, so concentric rings
                    // sharing a radius neither overlap nor leave a gap.
                    if (d2 >= in2 && d2 < out2) map[r * kCols + c] = colour;
                }
        } else if (cmd == "rect" && v.size() == 5) {
            if (v[0] > v[2] || v[1] > v[3]) return fail(src, lineno, "empty rectangle");
            // Corners are inclusive pixels, and a cell is painted whole if any of its 8 pixels
            // lies inside: x from 10 to 16 paints columns 1 and 2, pixels 8 to 23.
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c)
                    if (r >= v[1] && r <= v[3] && 8 * c + 7 >= v[0] && 8 * c <= v[2])
                        map[r * kCols + c] = colour;
        } else {
            return fail(src, lineno, "unknown command or wrong count of figures");
        }
    }
    if (!filled) return fail(src, lineno, "no 'fill': some cells would have no colour");
    return write_file(out_dir + "/ksncolor.xxx", map);
}

}  // namespace mkdata

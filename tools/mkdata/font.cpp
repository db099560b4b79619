// The stroke font "ksnf4.f", built from the readable glyph list in
// data/font/ksnf4.txt.
//
// Output: one record per character in code order, each the code, the stroke
// count and four signed bytes a stroke (x1, y1, x2, y2) relative to the
// character's reference point: the centre of its cell, two rows above the
// baseline.  A text drawn at y so covers the pixel rows y - 6 to y + 5, the
// rows that the status display clears around its text at y = 10 (4 to 17).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata.h"

namespace mkdata {

namespace {

// Grid limits of the source and the position of the reference point in it.
constexpr int kCols = 7, kRows = 12;
constexpr int kCentreCol = 3, kReferenceRow = 6;

struct Point {
    int col, row;
};

bool fail(const std::string& src, int line, const std::string& why) {
    std::fprintf(stderr, "mkdata: %s:%d: %s\n", src.c_str(), line, why.c_str());
    return false;
}

bool parse_point(const std::string& tok, Point& p) {
    const size_t comma = tok.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= tok.size()) return false;
    char* end = nullptr;
    const std::string a = tok.substr(0, comma), b = tok.substr(comma + 1);
    const long c = std::strtol(a.c_str(), &end, 10);
    if (*end) return false;
    const long r = std::strtol(b.c_str(), &end, 10);
    if (*end) return false;
    if (c < 0 || c >= kCols || r < 0 || r >= kRows) return false;
    p = {int(c), int(r)};
    return true;
}

}  // namespace

// Parses the glyph list into records keyed by character code.
static bool parse_font(const std::string& src, const std::string& text,
                       std::map<int, std::vector<int8_t>>& glyphs) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.size() < 3 || line[0] != '\'' || line[2] != '\'')
            return fail(src, lineno, "expected a quoted character");
        const int code = static_cast<unsigned char>(line[1]);
        if (code < 32 || code > 126) return fail(src, lineno, "character outside 32..126");
        if (glyphs.count(code)) return fail(src, lineno, "character defined twice");
        std::vector<int8_t>& strokes = glyphs[code];
        std::istringstream body(line.substr(3));
        std::string tok;
        std::vector<Point> poly;
        auto flush = [&]() {
            if (poly.size() == 1) poly.push_back(poly[0]);  // a dot
            for (size_t i = 1; i < poly.size(); ++i) {
                strokes.push_back(int8_t(poly[i - 1].col - kCentreCol));
                strokes.push_back(int8_t(poly[i - 1].row - kReferenceRow));
                strokes.push_back(int8_t(poly[i].col - kCentreCol));
                strokes.push_back(int8_t(poly[i].row - kReferenceRow));
            }
            poly.clear();
        };
        bool need_point = false;
        while (body >> tok) {
            if (tok == "/") {
                if (poly.empty()) return fail(src, lineno, "empty polyline");
                flush();
                need_point = true;
                continue;
            }
            Point p;
            if (!parse_point(tok, p)) return fail(src, lineno, "bad point '" + tok + "'");
            poly.push_back(p);
            need_point = false;
        }
        if (need_point) return fail(src, lineno, "empty polyline");
        flush();
        if (strokes.size() / 4 > 127) return fail(src, lineno, "more than 127 strokes");
    }
    return true;
}

bool build_font(const std::string& data_dir, const std::string& out_dir) {
    const std::string src = data_dir + "/font/ksnf4.txt";
    std::string text;
    if (!read_text(src, text)) return false;
    std::map<int, std::vector<int8_t>> glyphs;
    if (!parse_font(src, text, glyphs)) return false;
    for (int c = 32; c <= 126; ++c)
        if (!glyphs.count(c)) {
            std::fprintf(stderr, "mkdata: %s: no glyph for character %d\n", src.c_str(), c);
            return false;
        }
    std::vector<uint8_t> out;
    for (const auto& [code, strokes] : glyphs) {
        out.push_back(uint8_t(code));
        out.push_back(uint8_t(strokes.size() / 4));
        for (int8_t v : strokes) out.push_back(uint8_t(v));
    }
    if (out.size() >= 65536) {
        std::fprintf(stderr, "mkdata: %s: font of %zu bytes is too large\n", src.c_str(), out.size());
        return false;
    }
    return write_file(out_dir + "/ksnf4.f", out);
}

}  // namespace mkdata

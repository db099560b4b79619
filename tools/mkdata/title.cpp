// Builds the title picture "ksnttl.lcr" from its drawing in data/title/.
// The drawing is a list of commands (palette ramps, gradients, stars,
// glowing strokes and arcs, bevelled buttons, words in stroke letters and in
// a small pixel font), drawn in the order written into a 320 x 200 canvas of
// palette indices.  The picture is written in the line-compressed form: the
// header, the palette, the table of line offsets, then each line coded on
// its own by the game's LZSS coder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/lzss.h"
#include "mkdata.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Seg {
    double x0, y0, x1, y1;
};

double seg_distance(const Seg& s, double px, double py) {
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// A 4 x 4 ordered-dither threshold in [0, 1).
double dither(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// The entry of ramp first..last at position t in [0, 1], dithered between
// neighbouring entries.
uint8_t ramp_at(int first, int last, double t, int x, int y) {
    t = std::clamp(t, 0.0, 1.0);
    double pos = t * (last - first);
    int base = static_cast<int>(std::floor(pos));
    if (pos - base > dither(x, y)) ++base;
    return static_cast<uint8_t>(std::min(first + base, last));
}

struct Canvas {
    int w = 320, h = 200;
    std::vector<uint8_t> px = std::vector<uint8_t>(320 * 200, 0);
    uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void plot(int x, int y, uint8_t c) {
        if (inside(x, y)) at(x, y) = c;
    }
    void fill(int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) plot(x, y, c);
    }
};

// Strokes drawn as a vector tube: full brightness within `core` pixels of
// a stroke, fading through the ramp out to `reach` pixels.  A pixel only
// takes the glow where it is brighter than a glow already there, so glows
// of one ramp meet without seams; other colours are painted over.
void glow_strokes(Canvas& cv, const std::vector<Seg>& segs, int first, int last, double core,
                  double reach) {
    if (segs.empty()) return;
    double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
    for (const Seg& s : segs) {
        minx = std::min({minx, s.x0, s.x1});
        maxx = std::max({maxx, s.x0, s.x1});
        miny = std::min({miny, s.y0, s.y1});
        maxy = std::max({maxy, s.y0, s.y1});
    }
    int x1 = static_cast<int>(std::floor(minx - reach)), x2 = static_cast<int>(std::ceil(maxx + reach));
    int y1 = static_cast<int>(std::floor(miny - reach)), y2 = static_cast<int>(std::ceil(maxy + reach));
    for (int y = std::max(y1, 0); y <= std::min(y2, cv.h - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, cv.w - 1); ++x) {
            double d = 1e9;
            for (const Seg& s : segs) d = std::min(d, seg_distance(s, x, y));
            if (d > reach) continue;
            double t = d <= core ? 1.0 : 1.0 - (d - core) / (reach - core);
            t = t * t;
            uint8_t c = ramp_at(first, last, t, x, y);
            if (c == first) continue;
            uint8_t& p = cv.at(x, y);
            if (p >= first && p <= last && p >= c) continue;
            p = c;
        }
}

// The segments of an ellipse arc from angle a0 to a1 (radians; 0 is to the
// right, angles grow downwards on the screen).
std::vector<Seg> arc(double cx, double cy, double rx, double ry, double a0, double a1) {
    std::vector<Seg> out;
    int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) * std::max(rx, ry) / 2)));
    for (int i = 0; i < n; ++i) {
        double t0 = a0 + (a1 - a0) * i / n, t1 = a0 + (a1 - a0) * (i + 1) / n;
        out.push_back({cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1),
                       cy + ry * std::sin(t1)});
    }
    return out;
}

struct PixelGlyph {
    int width = 0;
    std::vector<std::string> rows;  // 'X' set, anything else clear
};

struct Drawing {
    Canvas cv;
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    std::map<char, std::vector<Seg>> strokes;  // on a 4 x 6 grid
    std::map<char, PixelGlyph> pixels;
};

int pixel_text_width(const Drawing& d, const std::string& text) {
    int w = 0;
    for (char c : text) {
        auto it = d.pixels.find(c);
        w += (it == d.pixels.end() ? 3 : it->second.width) + 1;
    }
    return text.empty() ? 0 : w - 1;
}

// Pixel-font text with its top-left corner at (x, y); false if a letter has
// no glyph.
bool pixel_text(Drawing& d, int x, int y, uint8_t colour, const std::string& text) {
    for (char c : text) {
        if (c == ' ') {
            x += 4;
            continue;
        }
        auto it = d.pixels.find(c);
        if (it == d.pixels.end()) return false;
        const PixelGlyph& g = it->second;
        for (size_t r = 0; r < g.rows.size(); ++r)
            for (int k = 0; k < g.width && k < static_cast<int>(g.rows[r].size()); ++k)
                if (g.rows[r][k] == 'X') d.cv.plot(x + k, y + static_cast<int>(r), colour);
        x += g.width + 1;
    }
    return true;
}

// The strokes of a word in the stroke letters, centred on cx with its top
// at y, `height` tall, leaning right by `slant` per unit of height.  Returns
// the first letter without strokes, or 0.
char word_strokes(const Drawing& d, const std::string& text, double cx, double y, double height,
                  double slant, std::vector<Seg>& segs) {
    double unit = height / 6.0, advance = unit * 6.0;
    double x = cx - (advance * static_cast<double>(text.size()) - unit * 2) / 2;
    for (char c : text) {
        auto it = d.strokes.find(c);
        if (it == d.strokes.end()) return c == 0 ? '?' : c;
        for (const Seg& g : it->second)
            segs.push_back({x + g.x0 * unit + (6 - g.y0) * unit * slant, y + g.y0 * unit,
                            x + g.x1 * unit + (6 - g.y1) * unit * slant, y + g.y1 * unit});
        x += advance;
    }
    return 0;
}

bool fail(int line_no, const std::string& msg) {
    std::fprintf(stderr, "mkdata: ksnttl.txt line %d: %s\n", line_no, msg.c_str());
    return false;
}

bool index_ok(int i) { return i >= 0 && i <= 255; }

// The rest of a command line after its words: the text to write.
std::string rest_of(std::istringstream& s) {
    std::string text;
    std::getline(s, text);
    size_t b = text.find_first_not_of(" \t");
    return b == std::string::npos ? "" : text.substr(b);
}

bool draw_command(Drawing& d, const std::string& cmd, std::istringstream& s, int line_no) {
    Canvas& cv = d.cv;
    if (cmd == "colour") {
        int i, r, g, b;
        if (!(s >> i >> r >> g >> b) || !index_ok(i)) return fail(line_no, "bad colour");
        d.palette[i * 3] = static_cast<uint8_t>(r & 63);
        d.palette[i * 3 + 1] = static_cast<uint8_t>(g & 63);
        d.palette[i * 3 + 2] = static_cast<uint8_t>(b & 63);
    } else if (cmd == "ramp") {
        int a, z, c[6];
        if (!(s >> a >> z >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5]) || !index_ok(a) ||
            !index_ok(z) || a >= z)
            return fail(line_no, "bad ramp");
        for (int i = a; i <= z; i++)
            for (int k = 0; k < 3; k++) {
                double t = static_cast<double>(i - a) / (z - a);
                d.palette[i * 3 + k] = static_cast<uint8_t>(std::lround(c[k] + (c[k + 3] - c[k]) * t) & 63);
            }
    } else if (cmd == "gradient") {
        int x1, y1, x2, y2, first, last;
        if (!(s >> x1 >> y1 >> x2 >> y2 >> first >> last) || !index_ok(first) || !index_ok(last))
            return fail(line_no, "bad gradient");
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (cv.inside(x, y))
                    cv.at(x, y) = first <= last ? ramp_at(first, last, double(y - y1) / std::max(1, y2 - y1), x, y)
                                                : ramp_at(last, first, 1.0 - double(y - y1) / std::max(1, y2 - y1), x, y);
    } else if (cmd == "rect") {
        int x1, y1, x2, y2, c;
        if (!(s >> x1 >> y1 >> x2 >> y2 >> c) || !index_ok(c)) return fail(line_no, "bad rect");
        cv.fill(x1, y1, x2, y2, static_cast<uint8_t>(c));
    } else if (cmd == "stars") {
        unsigned seed;
        int count, y1, y2, first, last;
        if (!(s >> seed >> count >> y1 >> y2 >> first >> last) || !index_ok(first) || !index_ok(last))
            return fail(line_no, "bad stars");
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            int x = static_cast<int>((seed >> 8) % static_cast<unsigned>(cv.w));
            seed = seed * 1103515245u + 12345u;
            int y = y1 + static_cast<int>((seed >> 8) % static_cast<unsigned>(y2 - y1 + 1));
            seed = seed * 1103515245u + 12345u;
            double t = static_cast<double>((seed >> 8) % 1000) / 999.0;
            t = t * t * t;  // most stars faint, a few bright
            uint8_t c = static_cast<uint8_t>(first + std::lround(t * (last - first)));
            cv.plot(x, y, c);
            if (t > 0.6) {  // the brightest get a small cross
                uint8_t dim = static_cast<uint8_t>(first + (c - first) / 2);
                cv.plot(x - 1, y, dim);
                cv.plot(x + 1, y, dim);
                cv.plot(x, y - 1, dim);
                cv.plot(x, y + 1, dim);
            }
        }
    } else if (cmd == "halo") {
        // A soft round light: the ramp from its last entry at the centre to
        // its first at the rim.
        double cx, cy, rx, ry;
        int first, last;
        if (!(s >> cx >> cy >> rx >> ry >> first >> last) || !index_ok(first) || !index_ok(last))
            return fail(line_no, "bad halo");
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
                double e = std::hypot((x - cx) / rx, (y - cy) / ry);
                if (e >= 1 || !cv.inside(x, y)) continue;
                uint8_t c = ramp_at(first, last, (1 - e) * (1 - e), x, y);
                if (c != first) cv.at(x, y) = c;
            }
    } else if (cmd == "line") {
        double x0, y0, x1, y1, core, reach;
        int first, last;
        if (!(s >> x0 >> y0 >> x1 >> y1 >> first >> last >> core >> reach) || !index_ok(first) ||
            !index_ok(last) || reach <= core)
            return fail(line_no, "bad line");
        glow_strokes(cv, {{x0, y0, x1, y1}}, first, last, core, reach);
    } else if (cmd == "ring") {
        // 16 segments round an ellipse; GAPS lists segments left out ("-"
        // for none); HALF is "back" (the upper half, drawn first, behind the
        // core), "front" (the lower half) or "all".
        double cx, cy, rx, ry, core, reach, turn;
        std::string gaps, half;
        int first, last;
        if (!(s >> cx >> cy >> rx >> ry >> turn >> gaps >> half >> first >> last >> core >> reach) ||
            !index_ok(first) || !index_ok(last) || reach <= core)
            return fail(line_no, "bad ring");
        std::vector<bool> gap(16, false);
        if (gaps != "-") {
            std::istringstream g(gaps);
            std::string n;
            while (std::getline(g, n, ','))
                if (int k = std::atoi(n.c_str()); k >= 0 && k < 16) gap[k] = true;
        }
        std::vector<Seg> segs;
        for (int k = 0; k < 16; ++k) {
            if (gap[k]) continue;
            double a0 = (k + turn) * kPi / 8 + 0.05, a1 = (k + 1 + turn) * kPi / 8 - 0.05;
            for (const Seg& sg : arc(cx, cy, rx, ry, a0, a1)) {
                double my = (sg.y0 + sg.y1) / 2;
                bool back = my < cy;
                if (half == "all" || (half == "back") == back) segs.push_back(sg);
            }
        }
        glow_strokes(cv, segs, first, last, core, reach);
    } else if (cmd == "glyph") {
        std::string ch, stroke;
        if (!(s >> ch) || ch.size() != 1) return fail(line_no, "bad glyph");
        auto& st = d.strokes[ch[0]];
        while (s >> stroke) {
            double x0, y0, x1, y1;
            if (std::sscanf(stroke.c_str(), "%lf,%lf-%lf,%lf", &x0, &y0, &x1, &y1) != 4)
                return fail(line_no, "bad stroke '" + stroke + "'");
            st.push_back({x0, y0, x1, y1});
        }
    } else if (cmd == "pixel") {
        // A pixel-font glyph: its rows, top first, separated by '/'.
        std::string ch, rows;
        if (!(s >> ch >> rows) || ch.size() != 1) return fail(line_no, "bad pixel glyph");
        PixelGlyph g;
        std::istringstream r(rows);
        std::string row;
        while (std::getline(r, row, '/')) {
            g.width = std::max(g.width, static_cast<int>(row.size()));
            g.rows.push_back(row);
        }
        d.pixels[ch[0]] = g;
    } else if (cmd == "word") {
        // Stroke letters centred on CX, top at Y, HEIGHT tall, drawn as a
        // tube of the ramp.
        double cx, y, height, core, reach, slant;
        int first, last;
        if (!(s >> cx >> y >> height >> slant >> first >> last >> core >> reach) || !index_ok(first) ||
            !index_ok(last) || reach <= core)
            return fail(line_no, "bad word");
        std::string text = rest_of(s);
        std::vector<Seg> segs;
        if (char missing = word_strokes(d, text, cx, y, height, slant, segs))
            return fail(line_no, std::string("no stroke glyph for ") + missing);
        glow_strokes(cv, segs, first, last, core, reach);
    } else if (cmd == "fillword") {
        // Solid stroke letters: within HALF pixels of a stroke the rows run
        // through the ramp from top to bottom; an outline of colour EDGE
        // one pixel wide round them.
        double cx, y, height, half, slant;
        int first, last, edge;
        if (!(s >> cx >> y >> height >> slant >> half >> first >> last >> edge) || !index_ok(first) ||
            !index_ok(last) || !index_ok(edge))
            return fail(line_no, "bad fillword");
        std::string text = rest_of(s);
        std::vector<Seg> segs;
        if (char missing = word_strokes(d, text, cx, y, height, slant, segs))
            return fail(line_no, std::string("no stroke glyph for ") + missing);
        int top = static_cast<int>(y - half - 2), bottom = static_cast<int>(y + height + half + 2);
        for (int py = std::max(top, 0); py <= std::min(bottom, cv.h - 1); ++py)
            for (int px = 0; px < cv.w; ++px) {
                double dist = 1e9;
                for (const Seg& g : segs) dist = std::min(dist, seg_distance(g, px, py));
                if (dist <= half)
                    cv.at(px, py) = ramp_at(first, last, (py - (y - half)) / (height + 2 * half), px, py);
                else if (dist <= half + 1.0)
                    cv.at(px, py) = static_cast<uint8_t>(edge);
            }
    } else if (cmd == "text") {
        // Pixel-font text; X is its left edge, or its centre with "centre".
        std::string where;
        int x, y, c, shadow;
        if (!(s >> where >> x >> y >> c >> shadow) || !index_ok(c)) return fail(line_no, "bad text");
        std::string text = rest_of(s);
        if (where == "centre") x -= pixel_text_width(d, text) / 2;
        if (shadow >= 0 && !pixel_text(d, x + 1, y + 1, static_cast<uint8_t>(shadow), text))
            return fail(line_no, "no pixel glyph in '" + text + "'");
        if (!pixel_text(d, x, y, static_cast<uint8_t>(c), text))
            return fail(line_no, "no pixel glyph in '" + text + "'");
    } else if (cmd == "button") {
        // A bevelled button covering exactly X1..X2, Y1..Y2 (both included):
        // a dark rim, a light top and left edge, a dark bottom and right
        // edge, the face a ramp from top to bottom, the label centred.
        int x1, y1, x2, y2, rim, light, dark, face0, face1, ink, shadow;
        if (!(s >> x1 >> y1 >> x2 >> y2 >> rim >> light >> dark >> face0 >> face1 >> ink >> shadow))
            return fail(line_no, "bad button");
        std::string label = rest_of(s);
        cv.fill(x1, y1, x2, y2, static_cast<uint8_t>(rim));
        for (int y = y1 + 2; y <= y2 - 2; ++y)
            for (int x = x1 + 2; x <= x2 - 2; ++x)
                cv.plot(x, y, ramp_at(face0, face1, double(y - y1 - 2) / std::max(1, y2 - y1 - 4), x, y));
        for (int x = x1 + 1; x <= x2 - 1; ++x) {
            cv.plot(x, y1 + 1, static_cast<uint8_t>(light));
            cv.plot(x, y2 - 1, static_cast<uint8_t>(dark));
        }
        for (int y = y1 + 1; y <= y2 - 1; ++y) {
            cv.plot(x1 + 1, y, static_cast<uint8_t>(light));
            cv.plot(x2 - 1, y, static_cast<uint8_t>(dark));
        }
        int tw = pixel_text_width(d, label);
        int tx = x1 + (x2 - x1 + 1 - tw + 1) / 2, ty = y1 + (y2 - y1 + 1 - 6) / 2;
        if (!pixel_text(d, tx + 1, ty + 1, static_cast<uint8_t>(shadow), label) ||
            !pixel_text(d, tx, ty, static_cast<uint8_t>(ink), label))
            return fail(line_no, "no pixel glyph in '" + label + "'");
    } else {
        return fail(line_no, "unknown command '" + cmd + "'");
    }
    return true;
}

}  // namespace

bool draw_title(const std::string& text, std::vector<uint8_t>& pixels, std::vector<uint8_t>& palette) {
    Drawing d;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        line_no++;
        // '#' at the start of a line or after a blank starts a comment.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        std::istringstream s(line);
        std::string cmd;
        if (!(s >> cmd)) continue;
        if (!draw_command(d, cmd, s, line_no)) return false;
    }
    pixels = d.cv.px;
    palette = d.palette;
    return true;
}

std::vector<uint8_t> lcr_encode(int w, int h, const std::vector<uint8_t>& pixels,
                                const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> file = {'L', 'C', 'R', ' '};
    auto put16 = [&](int v) {
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    put16(w);
    put16(h);
    put16(0);
    file.insert(file.end(), palette.begin(), palette.end());
    const size_t table = file.size();
    file.resize(table + 4 * (static_cast<size_t>(h) + 1));
    auto put32_at = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // A line of w bytes never codes to more than one flag byte per eight
    // literals on top of them.
    std::vector<uint8_t> coded(static_cast<size_t>(w) + static_cast<size_t>(w) / 8 + 16);
    for (int y = 0; y < h; ++y) {
        put32_at(table + 4 * static_cast<size_t>(y), static_cast<uint32_t>(file.size()));
        uint32_t n = lzss_encode_mem(pixels.data() + static_cast<size_t>(y) * w, static_cast<uint32_t>(w),
                                     coded.data(), static_cast<uint32_t>(coded.size()), nullptr);
        file.insert(file.end(), coded.begin(), coded.begin() + std::min<size_t>(n, coded.size()));
    }
    put32_at(table + 4 * static_cast<size_t>(h), static_cast<uint32_t>(file.size()));
    return file;
}

bool build_title(const std::string& data_dir, const std::string& out_dir) {
    std::string text;
    if (!read_text(data_dir + "/title/ksnttl.txt", text)) return false;
    std::vector<uint8_t> pixels, palette;
    if (!draw_title(text, pixels, palette)) return false;
    return write_file(out_dir + "/ksnttl.lcr", lcr_encode(320, 200, pixels, palette));
}

}  // namespace mkdata

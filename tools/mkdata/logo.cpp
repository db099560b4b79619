// Builds the start-up logo "lumo.lcr" from its description in data/logo/.
// The picture is written in the plain form: the 10-byte header, the palette,
// then the pixels row after row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/common/png.h"
#include "mkdata.h"

namespace mkdata {
namespace {

// Turns a text of drawing commands into a palette picture and cuts an icon from it. The text is
// handled in two passes: the first applies sizes, colours and glyph strokes and sets drawing
// commands aside, the second runs those in the order written. Drawing ends in plot, which drops
// points outside the picture, so lines may run off the edge. The canvas holds one palette index
// per pixel, and px must have w * h entries before anything is plotted. Files are written only
// once the draws have succeeded.
struct Canvas {
    int w = 320, h = 200;
    std::vector<uint8_t> px;
    void plot(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
    }
    // A line `width` pixels wide (odd), end points included.
    void line(double x0, double y0, double x1, double y1, uint8_t c, int width) {
        // Two steps per pixel of length leave no gaps. The extra step keeps the count at 1 or
        // more, so a line of length 0 does not divide by zero; a length of 10 gives 21 steps.
        double len = std::hypot(x1 - x0, y1 - y0);
        int steps = static_cast<int>(std::ceil(len * 2)) + 1;
        for (int i = 0; i <= steps; i++) {
            double t = static_cast<double>(i) / steps;
            int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            // Width 3 gives offsets -1 to 1; width 1 gives just 0, as the division truncates.
            for (int dy = -width / 2; dy <= width / 2; dy++)
                for (int dx = -width / 2; dx <= width / 2; dx++) plot(x + dx, y + dy, c);
        }
    }
};

// The glow around a line: the shade twelve entries darker in its ramp.
uint8_t glow_of(uint8_t colour) { return colour >= 16 ? static_cast<uint8_t>(colour - 12) : colour; }

// The wide dark stroke must come first, so that the thin bright one overwrites its middle. Where
// strokes cross, the glow of a later one covers bright pixels of an earlier one.
void glowing_line(Canvas& cv, double x0, double y0, double x1, double y1, uint8_t colour) {
    cv.line(x0, y0, x1, y1, glow_of(colour), 3);
    cv.line(x0, y0, x1, y1, colour, 1);
}

// The game's icon: the rings of the logo, cut out square around their
// centre and brought down to kIconSize pixels.  Each icon pixel takes the
// brightest of the logo pixels under it, channel by channel, so that the
// one-pixel lines of the rings stay lit instead of fading into the black.
constexpr int kIconSize = 128;

// The square is 2 * half logo pixels a side, and parts of it outside the canvas stay black. The
// result is packed as 0xRRGGBB.
pc::Picture icon_of(const Canvas& cv, const std::vector<uint8_t>& palette, int cx, int cy, int half) {
    pc::Picture icon;
    icon.width = icon.height = kIconSize;
    icon.rgb.assign(size_t(kIconSize) * kIconSize, 0);
    const int side = 2 * half;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            uint32_t best[3] = {0, 0, 0};
            // The + 1 makes neighbouring ranges overlap and keeps a range from being empty when
            // the square is smaller than the icon. With half = 100, row 1 reads source rows 1 to 3
            // and row 2 reads rows 3 and 4.
            for (int sy = y * side / kIconSize; sy < (y + 1) * side / kIconSize + 1 && sy < side; ++sy) {
                for (int sx = x * side / kIconSize; sx < (x + 1) * side / kIconSize + 1 && sx < side; ++sx) {
                    const int px = cx - half + sx, py = cy - half + sy;
                    if (px < 0 || py < 0 || px >= cv.w || py >= cv.h) continue;
                    const uint8_t c = cv.px[size_t(py) * size_t(cv.w) + size_t(px)];
                    // Palette indexes say nothing about brightness, so the colours are compared.
                    // The three maxima may come from different pixels.
                    for (int k = 0; k < 3; ++k) best[k] = std::max<uint32_t>(best[k], palette[c * 3u + k]);
                }
            }
            // DAC units (0..63) to 8 bits.
            auto to8 = [](uint32_t v) { return (v << 2) | (v >> 4); };
            // Repeating the top two bits at the bottom stretches the range fully: 63 becomes 255
            // rather than 252, and 32 becomes 130.
            icon.rgb[size_t(y) * kIconSize + size_t(x)] = to8(best[0]) << 16 | to8(best[1]) << 8 | to8(best[2]);
        }
    }
    return icon;
}

// A 24-bit uncompressed BMP of `p` (rows bottom up, padded to four bytes),
// the form the window library reads for the window's icon.
std::vector<uint8_t> bmp_of(const pc::Picture& p) {
    // Rounds up to a multiple of four: a width of 5 needs 15 bytes and takes 16, a width of 128
    // needs 384 and takes no padding.
    const uint32_t row = (uint32_t(p.width) * 3 + 3) / 4 * 4;
    const uint32_t data = row * uint32_t(p.height);
    std::vector<uint8_t> out;
    // Low byte first, as BMP fields require.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    // The pixels follow a 14-byte file header and a 40-byte information header, hence 54 here and
    // in the offset field below.
    put(54 + data, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(uint32_t(p.width), 4);
    // A positive height declares the rows bottom up, which the loop below must match.
    put(uint32_t(p.height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(data, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = p.height - 1; y >= 0; --y) {
        // Low byte first turns 0xRRGGBB into the blue, green, red order of a BMP.
        for (int x = 0; x < p.width; ++x) put(p.rgb[size_t(y) * size_t(p.width) + size_t(x)], 3);
        for (uint32_t i = uint32_t(p.width) * 3; i < row; ++i) out.push_back(0);
    }
    return out;
}

bool fail(int line_no, const std::string& msg) {
    std::fprintf(stderr, "mkdata: lumo.txt line %d: %s\n", line_no, msg.c_str());
    return false;
}

}  // namespace

bool build_logo(const std::string& data_dir, const std::string& out_dir) {
    std::string text;
    if (!read_text(data_dir + "/logo/lumo.txt", text)) return false;

    Canvas cv;
    std::vector<uint8_t> palette(768, 0);
    std::map<char, std::vector<double>> glyphs;  // x0 y0 x1 y1 per stroke
    std::vector<std::pair<int, std::string>> draws;  // line number, drawing command

    pc::Picture icon;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    // Gives a description without a size line a canvas of the default size.
    cv.px.assign(static_cast<size_t>(cv.w) * cv.h, 0);
    while (std::getline(in, line)) {
        line_no++;
        auto hash = line.find('#');
        // The cut applies anywhere in a line, so '#' itself cannot be given a glyph.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream s(line);
        std::string cmd;
        if (!(s >> cmd)) continue;
        if (cmd == "size") {
            if (!(s >> cv.w >> cv.h) || cv.w <= 0 || cv.h <= 0 || cv.w > 1024 || cv.h > 1024)
                return fail(line_no, "bad size");
            // Clearing loses no drawing, since the draws run after the whole text is read.
            cv.px.assign(static_cast<size_t>(cv.w) * cv.h, 0);
        } else if (cmd == "colour") {
            int i, r, g, b;
            if (!(s >> i >> r >> g >> b) || i < 0 || i > 255) return fail(line_no, "bad colour");
            // The mask wraps rather than clamps: 64 becomes 0.
            palette[i * 3] = static_cast<uint8_t>(r & 63);
            palette[i * 3 + 1] = static_cast<uint8_t>(g & 63);
            palette[i * 3 + 2] = static_cast<uint8_t>(b & 63);
        } else if (cmd == "ramp") {
            int a, z, c[6];
            if (!(s >> a >> z >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5]) || a < 0 || z > 255 || a >= z)
                return fail(line_no, "bad ramp");
            for (int i = a; i <= z; i++)
                for (int k = 0; k < 3; k++) {
                    // Since a < z was checked, the divisor is not zero, and both end entries get
                    // their exact colours. In a ramp from 16 to 20 with red going from 0 to 40,
                    // entry 18 has t = 0.5 and red 20.
                    double t = static_cast<double>(i - a) / (z - a);
                    palette[i * 3 + k] = static_cast<uint8_t>(std::lround(c[k] + (c[k + 3] - c[k]) * t) & 63);
                }
        } else if (cmd == "glyph") {
            std::string ch, stroke;
            if (!(s >> ch) || ch.size() != 1) return fail(line_no, "bad glyph");
            // A second line for the same character adds strokes to the first.
            auto& strokes = glyphs[ch[0]];
            while (s >> stroke) {
                double x0, y0, x1, y1;
                if (std::sscanf(stroke.c_str(), "%lf,%lf-%lf,%lf", &x0, &y0, &x1, &y1) != 4)
                    return fail(line_no, "bad stroke '" + stroke + "'");
                strokes.insert(strokes.end(), {x0, y0, x1, y1});
            }
        } else if (cmd == "ring" || cmd == "text" || cmd == "icon") {
            // The line number travels with the command so that an error found while drawing still
            // points at its source line.
            draws.emplace_back(line_no, line);
        } else {
            return fail(line_no, "unknown command '" + cmd + "'");
        }
    }

    // Drawing comes after every glyph is known, in the order written.
    for (const auto& [draw_line, text_of_draw] : draws) {
        std::istringstream s(text_of_draw);
        std::string cmd;
        s >> cmd;
        if (cmd == "icon") {
            // The icon is the picture as drawn so far.
            int cx, cy, half;
            if (!(s >> cx >> cy >> half) || half <= 0 || half > 512) return fail(draw_line, "bad icon");
            // A later icon line replaces the result of an earlier one.
            icon = icon_of(cv, palette, cx, cy, half);
        } else if (cmd == "ring") {
            double cx, cy, radius;
            std::string gaps;
            int colour;
            if (!(s >> cx >> cy >> radius >> gaps >> colour)) return fail(draw_line, "bad ring");
            std::vector<bool> gap(16, false);
            // The gap list is read as one word, so a ring without gaps needs the placeholder "-".
            // The list "3,4" leaves segments 3 and 4 open, from 67.5 to 112.5 degrees, which is
            // the bottom of the ring because y grows downwards.
            if (gaps != "-") {
                std::istringstream g(gaps);
                std::string n;
                while (std::getline(g, n, ',')) {
                    int k = std::atoi(n.c_str());
                    if (k >= 0 && k < 16) gap[k] = true;
                }
            }
            for (int k = 0; k < 16; k++) {
                if (gap[k]) continue;
                // A segment is a straight chord over a sixteenth of the circle. Taking 0.04
                // radians off each end leaves a small break between neighbours, and the factor 0.8
                // below flattens the ring vertically.
                double a0 = k * M_PI / 8 + 0.04, a1 = (k + 1) * M_PI / 8 - 0.04;
                glowing_line(cv, cx + radius * std::cos(a0), cy + radius * std::sin(a0) * 0.8,
                             cx + radius * std::cos(a1), cy + radius * std::sin(a1) * 0.8,
                             static_cast<uint8_t>(colour));
            }
        } else {
            double cx, y, height;
            int colour;
            std::string word;
            if (!(s >> cx >> y >> height >> colour >> word)) return fail(draw_line, "bad text");
            // Glyph coordinates count in units of a sixth of the height, and letters start six
            // units apart.
            double unit = height / 6.0, advance = unit * 6.0;
            // Centres the word on cx, leaving out two units of space after the last letter. For
            // four letters at height 60 the unit is 10 and the width 4 * 60 - 20 = 220, so x
            // starts at cx - 110.
            double x = cx - (advance * static_cast<double>(word.size()) - unit * 2) / 2;
            for (char c : word) {
                auto it = glyphs.find(c);
                if (it == glyphs.end()) return fail(draw_line, std::string("no glyph for ") + c);
                const auto& st = it->second;
                for (size_t i = 0; i + 3 < st.size(); i += 4)
                    glowing_line(cv, x + st[i] * unit, y + st[i + 1] * unit, x + st[i + 2] * unit,
                                 y + st[i + 3] * unit, static_cast<uint8_t>(colour));
                x += advance;
            }
        }
    }

    std::vector<uint8_t> file;
    // 778 is the 10-byte header plus the 768-byte palette.
    file.reserve(778 + cv.px.size());
    const uint8_t magic[4] = {'P', 'I', 'C', ' '};  // plain form: anything but "LCR"
    file.insert(file.end(), magic, magic + 4);
    // Low byte first: 320 is stored as 64, 1. The size limit of 1024 keeps both dimensions within
    // 16 bits.
    auto put16 = [&](int v) {
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    put16(cv.w);
    put16(cv.h);
    put16(0);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), cv.px.begin(), cv.px.end());
    if (!write_file(out_dir + "/lumo.lcr", file)) return false;

    // The picture is already written at this point, so a missing icon line fails the build but
    // leaves lumo.lcr in place.
    if (icon.width == 0) {
        std::fprintf(stderr, "mkdata: lumo.txt has no icon line\n");
        return false;
    }
    const std::vector<uint8_t> png = host::png_encode(icon);
    if (png.empty()) {
        std::fprintf(stderr, "mkdata: cannot encode the icon\n");
        return false;
    }
    return write_file(out_dir + "/kestrion.png", png) && write_file(out_dir + "/kestrion-icon.bmp", bmp_of(icon));
}

}  // namespace mkdata

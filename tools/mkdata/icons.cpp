// The browser page's icons, drawn from data/icons/icons.txt (see the comment
// there for its commands) at each of its sizes.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/common/png.h"
#include "mkdata.h"
#include "pc/machine.h"

namespace mkdata {

namespace {

// Turns a text list of rings, discs and polygons into square pictures and saves them as PNG files.
// The text is parsed once into a list of sizes and one Drawing, whose coordinates run from 0 to
// 100 across the picture whatever its size. Each size is then rendered afresh from that Drawing by
// testing sample points against the paints, so small icons are not scaled copies of large ones.
// Parsing must succeed as a whole before anything is drawn or written.
constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 4;  // a pixel's samples each way

struct Paint {
    enum Kind { Ring, Disc, Shape } kind = Ring;
    double cx = 0, cy = 0, radius = 0, width = 0;
    unsigned gaps = 0;                 // ring segments left out, one bit each
    std::vector<double> points;        // x0 y0 x1 y1 ...
    uint32_t rgb = 0;
};

// Whether the point (x, y), in units, is painted by `p`.
bool covers(const Paint& p, double x, double y) {
    switch (p.kind) {
    case Paint::Disc: return std::hypot(x - p.cx, y - p.cy) <= p.radius;
    case Paint::Ring: {
        const double d = std::hypot(x - p.cx, y - p.cy);
        // The width is centred on the radius: radius 40 and width 10 paint distances 35 to 45.
        if (std::fabs(d - p.radius) > p.width / 2) return false;
        // Up is anticlockwise on the screen: y grows downwards.
        double a = std::atan2(p.cy - y, x - p.cx) / (2 * kPi) * 16;
        // atan2 gives -8 to 8 here, so the lower half is moved up to 8 to 16. Segment 0 starts at
        // the right, and a point straight below the centre has -4, which becomes 12.
        if (a < 0) a += 16;
        // A tiny negative angle plus 16 can round to exactly 16; the remainder keeps the segment,
        // and the shift below, within 0 to 15.
        const int segment = int(a) % 16;
        // A little dark between two segments, as on the game's screen.
        const double within = a - std::floor(a);
        return !(p.gaps >> segment & 1) && within > 0.06 && within < 0.94;
    }
    case Paint::Shape: {
        // Even-odd rule.
        bool in = false;
        const size_t n = p.points.size() / 2;
        // Starting j at the last point closes the outline, so the source need not repeat its first
        // point. parse demands three points, which keeps n - 1 from wrapping.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = p.points[2 * i], yi = p.points[2 * i + 1];
            const double xj = p.points[2 * j], yj = p.points[2 * j + 1];
            // The first test is false for a horizontal edge, which keeps the division from meeting
            // a zero.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }
    }
    return false;
}

bool fail(int line_no, const std::string& msg) {
    std::fprintf(stderr, "mkdata: icons.txt line %d: %s\n", line_no, msg.c_str());
    return false;
}

bool colour(std::istream& s, uint32_t& rgb) {
    int r = -1, g = -1, b = -1;
    if (!(s >> r >> g >> b) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) return false;
    // Stored as 0xRRGGBB, and only once all three parts are valid: 255 128 0 gives 0xFF8000.
    rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    return true;
}

struct Drawing {
    uint32_t background = 0;
    std::vector<Paint> paints;
};

// Stops at the first bad line; what earlier lines added stays in `sizes` and `drawing`, so the
// caller must drop both on false.
bool parse(const std::string& text, std::vector<int>& sizes, Drawing& drawing) {
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream s(line);
        std::string cmd;
        if (!(s >> cmd)) continue;
        Paint p;
        if (cmd == "size") {
            int n = 0;
            if (!(s >> n) || n < 16 || n > 1024) return fail(line_no, "bad size");
            sizes.push_back(n);
            continue;
        }
        if (cmd == "background") {
            if (!colour(s, drawing.background)) return fail(line_no, "bad colour");
            continue;
        }
        if (cmd == "ring") {
            std::string gaps;
            p.kind = Paint::Ring;
            if (!(s >> p.cx >> p.cy >> p.radius >> p.width >> gaps) || p.radius <= 0 || p.width <= 0)
                return fail(line_no, "bad ring");
            if (gaps != "-") {
                std::istringstream g(gaps);
                std::string n;
                while (std::getline(g, n, ',')) {
                    char* end = nullptr;
                    const long k = std::strtol(n.c_str(), &end, 10);
                    if (n.empty() || *end || k < 0 || k > 15) return fail(line_no, "bad gap " + n);
                    // "0,3" gives the mask 0x9. The limit of 15 matches the 16 segments that
                    // covers() tests.
                    p.gaps |= 1u << k;
                }
            }
            if (!colour(s, p.rgb)) return fail(line_no, "bad colour");
        } else if (cmd == "disc") {
            p.kind = Paint::Disc;
            if (!(s >> p.cx >> p.cy >> p.radius) || p.radius <= 0) return fail(line_no, "bad disc");
            if (!colour(s, p.rgb)) return fail(line_no, "bad colour");
        } else if (cmd == "shape") {
            p.kind = Paint::Shape;
            if (!colour(s, p.rgb)) return fail(line_no, "bad colour");
            std::string point;
            while (s >> point) {
                double x = 0, y = 0;
                char comma = 0;
                std::istringstream ps(point);
                if (!(ps >> x >> comma >> y) || comma != ',') return fail(line_no, "bad point " + point);
                p.points.push_back(x);
                p.points.push_back(y);
            }
            if (p.points.size() < 6) return fail(line_no, "a shape needs three points");
        } else {
            return fail(line_no, "unknown command " + cmd);
        }
        // Source order is painting order. Size and background lines never get here, so their place
        // among the paints does not matter.
        drawing.paints.push_back(p);
    }
    if (sizes.empty()) return fail(line_no, "no size");
    return true;
}

pc::Picture draw(const Drawing& drawing, int size) {
    pc::Picture out;
    out.width = out.height = size;
    out.rgb.assign(size_t(size) * size_t(size), 0);
    // Units from one sample to the next: at size 50 it is 0.5, and the 0.5 added below centres the
    // samples, so pixel 0 is sampled at 0.25, 0.75, 1.25 and 1.75.
    const double unit = 100.0 / size / kSamples;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double ux = ((x * kSamples + sx) + 0.5) * unit, uy = ((y * kSamples + sy) + 0.5) * unit;
                    uint32_t c = drawing.background;
                    // No early exit: the last paint that covers the sample wins, which puts later
                    // commands on top.
                    for (const Paint& p : drawing.paints)
                        if (covers(p, ux, uy)) c = p.rgb;
                    for (int k = 0; k < 3; ++k) sum[k] += c >> (16 - 8 * k) & 0xFF;
                }
            }
            constexpr uint32_t n = kSamples * kSamples;
            // Adding n / 2 rounds to nearest: 4 white samples of 16 on black give (1020 + 8) / 16
            // = 64. A full 4080 still gives 255, so no channel carries into the next.
            out.rgb[size_t(y) * size_t(size) + size_t(x)] =
                (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
        }
    }
    return out;
}

}  // namespace

// Appends one picture per size, in source order; on a parse error `icons` is left as it was.
bool draw_icons(const std::string& text, std::vector<pc::Picture>& icons) {
    std::vector<int> sizes;
    Drawing drawing;
    if (!parse(text, sizes, drawing)) return false;
    for (const int size : sizes) icons.push_back(draw(drawing, size));
    return true;
}

bool build_icons(const std::string& data_dir, const std::string& out_dir) {
    std::string text;
    if (!read_text(data_dir + "/icons/icons.txt", text)) return false;
    std::vector<pc::Picture> icons;
    if (!draw_icons(text, icons)) return false;
    std::error_code ec;
    // main() takes the icons command before it creates its own output directory, so it is done
    // here. The error code is not examined; a directory that cannot be used shows up when
    // write_file fails.
    std::filesystem::create_directories(out_dir, ec);
    for (const pc::Picture& icon : icons) {
        const std::vector<uint8_t> png = host::png_encode(icon);
        // An empty result counts as failure and ends the build; icons already written stay on
        // disk.
        if (png.empty()) {
            std::fprintf(stderr, "mkdata: cannot encode the %d-pixel icon\n", icon.width);
            return false;
        }
        if (!write_file(out_dir + "/kestrion-" + std::to_string(icon.width) + ".png", png)) return false;
    }
    return true;
}

}  // namespace mkdata

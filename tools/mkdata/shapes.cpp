// Shape archives (.gsk index, .gso data) from readable sources of 16-colour
// bitmaps, the sample fonts made from them, and the "shapes" command that
// packs, lists and draws archives.  Listing and drawing go through the
// program's own archive reader and shape drawing on a started PC model.
//
// Source: lines starting with "#" are comments.  "hotspot" alone on a line
// gives every shape of the archive its hotspot words.  "shape NAME @N",
// optionally followed by "_C" (the character code of a font glyph), starts a
// shape; its pixel rows follow, one line each, until an empty line or the
// next "shape".  A pixel is "." (0), "#" (15) or a hexadecimal digit.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/loadat.h"
#include "assets/vgashap.h"
#include "host/common/png.h"
#include "mkdata.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/target.h"

namespace mkdata {

namespace {

// Returns false in every case, so a caller can report an error and leave in one return statement.
bool fail(const std::string& src, int line, const std::string& why) {
    std::fprintf(stderr, "mkdata: %s:%d: %s\n", src.c_str(), line, why.c_str());
    return false;
}

// Gives -1 for a character outside the pixel alphabet, which parse_shapes turns into an error.
// Hexadecimal digits count in either case.
int pixel_value(char c) {
    if (c == '.') return 0;
    if (c == '#') return 15;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Low byte first, and bits above the sixteenth are dropped: 320 (0x140) is stored as 0x40, 0x01.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// An archive's data file: an 8-byte header block with the hotspot flag at
// its byte 6, then the shapes in source order.
constexpr uint8_t kHeader[8] = {'K', 'S', 'H', 'P', 1, 0, 0, 0};

}  // namespace

// Appends to `set` instead of clearing it, so several sources can build one archive. A "hotspot"
// line in one source therefore holds for the shapes of the others too. On failure the shapes read
// so far stay in `set`.
bool parse_shapes(const std::string& src, const std::string& text, ShapeSet& set) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    ShapeSource* open = nullptr;
    // Closes the current shape and rejects one without rows. With no shape open it does nothing,
    // so repeated empty lines do no harm.
    auto finish = [&](int at) {
        if (open == nullptr) return true;
        if (open->h == 0) return fail(src, at, "shape '" + open->name + "' has no pixel rows");
        open = nullptr;
        return true;
    };
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "#" is also pixel 15, so a comment is recognised only while no shape is open. Inside a
        // shape "#..#" is a row of 15, 0, 0, 15.
        if (!line.empty() && line[0] == '#' && open == nullptr) continue;
        if (line.empty()) {
            if (!finish(n)) return false;
            continue;
        }
        if (line == "hotspot") {
            if (open != nullptr) return fail(src, n, "'hotspot' inside a shape");
            set.hotspot = true;
            continue;
        }
        // No pixel row can be taken for this line, because "s" is not a pixel character.
        if (line.rfind("shape ", 0) == 0) {
            if (!finish(n)) return false;
            std::istringstream words(line.substr(6));
            ShapeSource s;
            std::string word;
            // These three characters mark the fields that follow the name in the index line
            // written by encode_archive, so a name must not contain them.
            if (!(words >> s.name) || s.name.find_first_of("@_:") != std::string::npos)
                return fail(src, n, "a shape needs a name without '@', '_' or ':'");
            // The size test matters because strtol would read a lone "@" as number 0 without
            // complaint.
            if (!(words >> word) || word.size() < 2 || word[0] != '@')
                return fail(src, n, "a shape needs its @-number");
            char* end = nullptr;
            const long num = std::strtol(word.c_str() + 1, &end, 10);
            // Testing *end refuses trailing characters, as in "@12x". The upper limit keeps the
            // number within the int16_t that the archive reader takes.
            if (*end != '\0' || num < 0 || num > 32766) return fail(src, n, "bad @-number '" + word + "'");
            s.num = int(num);
            if (words >> word) {
                const long code = std::strtol(word.c_str() + 1, &end, 10);
                if (word[0] != '_' || *end != '\0' || code < 0 || code > 255)
                    return fail(src, n, "bad character code '" + word + "'");
                s.code = int(code);
            }
            if (words >> word) return fail(src, n, "unexpected '" + word + "'");
            // The scan covers shapes from earlier sources as well, so a number is unique in the
            // whole archive.
            for (const ShapeSource& other : set.shapes)
                if (other.num == s.num) return fail(src, n, "@" + std::to_string(s.num) + " given twice");
            set.shapes.push_back(s);
            // The pointer holds only until the vector grows. The sole push_back is just above, and
            // `open` is set anew right after it.
            open = &set.shapes.back();
            continue;
        }
        if (open == nullptr) return fail(src, n, "pixels outside a shape");
        // The first row sets the width, and later rows must match it. Pixel (x, y) can then be
        // found at y * w + x, as ktf_of does.
        if (open->h > 0 && int(line.size()) != open->w) return fail(src, n, "rows of a shape differ in width");
        if (line.size() > 320) return fail(src, n, "a shape is at most 320 pixels wide");
        open->w = int(line.size());
        for (char c : line) {
            const int v = pixel_value(c);
            if (v < 0) return fail(src, n, std::string("bad pixel '") + c + "'");
            open->pixels.push_back(uint8_t(v));
        }
        ++open->h;
        if (open->h > 200) return fail(src, n, "a shape is at most 200 pixels high");
    }
    // The last shape may end with the text instead of an empty line, so it is closed and checked
    // here.
    return finish(n);
}

// Index offsets count from the start of the data file. The size word and header take 10 bytes, so
// the first shape is at 10. If it is 4 x 3 it takes 4 + 12 bytes and the next starts at 26, or at
// 30 when hotspot words add 4 more.
void encode_archive(const ShapeSet& set, std::vector<uint8_t>& gsk, std::vector<uint8_t>& gso) {
    gso.clear();
    put16(gso, sizeof kHeader);
    gso.insert(gso.end(), kHeader, kHeader + sizeof kHeader);
    // The 2 steps over the size word in front of the header block.
    gso[2 + 6] = set.hotspot ? 1 : 0;
    std::string index = "shape index\r\n";
    for (const ShapeSource& s : set.shapes) {
        const size_t offset = gso.size();
        if (set.hotspot) {
            // The hotspot is the middle of the shape, rounded down: 5 x 9 gives 2, 4.
            put16(gso, unsigned(s.w / 2));
            put16(gso, unsigned(s.h / 2));
        }
        put16(gso, unsigned(s.w));
        put16(gso, unsigned(s.h));
        gso.insert(gso.end(), s.pixels.begin(), s.pixels.end());
        // A line reads like "name @5 _65 : 10"; the "_" field is left out for a shape without a
        // character code.
        index += s.name + " @" + std::to_string(s.num);
        if (s.code >= 0) index += " _" + std::to_string(s.code);
        index += " : " + std::to_string(offset) + "\r\n";
    }
    gsk.assign(index.begin(), index.end());
}

bool pack_shapes(const std::string& out_base, const std::vector<std::string>& sources) {
    ShapeSet set;
    for (const std::string& src : sources) {
        std::string text;
        if (!read_text(src, text) || !parse_shapes(src, text, set)) return false;
    }
    if (set.shapes.empty()) {
        std::fprintf(stderr, "mkdata: no shapes in the sources\n");
        return false;
    }
    std::vector<uint8_t> gsk, gso;
    encode_archive(set, gsk, gso);
    // The index is written only once its data file has been written.
    return write_file(out_base + ".gso", gso) && write_file(out_base + ".gsk", gsk);
}

// Shapes without a character code are skipped. Each pixel becomes the character '0' plus its
// value, so 0 to 9 are digits and 10 to 15 run from ':' to '?'.
std::string ktf_of(const ShapeSet& set, const std::string& title, int cell_w, int cell_h) {
    std::string out = "E " + title + "\n\nS" + std::to_string(cell_w) + "," + std::to_string(cell_h) + "\nP1\n\n";
    for (const ShapeSource& s : set.shapes) {
        if (s.code < 0) continue;
        out += "C" + std::to_string(s.code) + "," + std::to_string(s.w) + "," + std::to_string(s.h) + "\n";
        for (int y = 0; y < s.h; ++y) {
            out += '"';
            for (int x = 0; x < s.w; ++x) out += char('0' + s.pixels[size_t(y * s.w + x)]);
            out += "\"\n";
        }
    }
    return out;
}

// Stops at the first failure; files written before it stay in out_dir.
bool build_shape_fonts(const std::string& data_dir, const std::string& out_dir) {
    // The shape font: its description as it stands, its glyphs packed.
    std::string fnt;
    if (!read_text(data_dir + "/fonts/ksnbold.fnt", fnt)) return false;
    if (!write_file(out_dir + "/ksnbold.fnt", std::vector<uint8_t>(fnt.begin(), fnt.end()))) return false;
    if (!pack_shapes(out_dir + "/ksnbold", {data_dir + "/fonts/ksnbold.txt"})) return false;
    // The .ktf font: proportional glyphs written as quoted rows.
    const std::string src = data_dir + "/fonts/ksnthin.txt";
    std::string text;
    ShapeSet set;
    if (!read_text(src, text) || !parse_shapes(src, text, set)) return false;
    const std::string ktf = ktf_of(set, "Kestrion thin, proportional", 6, 9);
    return write_file(out_dir + "/ksnthin.ktf", std::vector<uint8_t>(ktf.begin(), ktf.end()));
}

namespace {

// The archive's shape `num` drawn by the program onto the 256-colour screen
// in the standard palette, then cut out of the screen's picture.
bool render_shape(int16_t num, pc::Picture& out) {
    uint8_t* block = nullptr;
    loadat_loadnum(num, &block);
    // With hotspots the block begins with two 16-bit words, so the shape itself starts 4 bytes in.
    // `block` is kept because farfree needs the original pointer.
    const uint8_t* shape = block + (loadat_hotspots() ? 4 : 0);
    const int w = vgashap_width(shape), h = vgashap_height(shape);
    if (w > 320 || h > 200) {
        std::fprintf(stderr, "mkdata: shape @%d is %d x %d, larger than the screen\n", num, w, h);
        farfree(block);
        return false;
    }
    REGS r{};
    // BIOS function 0 with mode 13h sets 320 x 200 in 256 colours, and also clears the screen and
    // loads the default palette.
    r.x.ax = 0x13;
    int86(0x10, &r, &r);
    vgaprn_target_reset();
    vgashap_draw(0, 0, shape);
    farfree(block);
    pc::Picture screen;
    pc::render(screen);
    out.width = w;
    out.height = h;
    // The shape was drawn at (0, 0), so it is the top left corner of the screen. The two pictures
    // have different row lengths: for w = 16, pixel (3, 2) goes to index 35 but is read from 2 *
    // screen.width + 3.
    out.rgb.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.rgb[size_t(y * w + x)] = screen.rgb[size_t(y * screen.width + x)];
    return true;
}

}  // namespace

// argv[0] is the subcommand, not the program name. Returns 0 on success, 1 when the work fails and
// 2 for bad arguments.
int shapes_command(int argc, char** argv) {
    const std::string usage =
        "usage: mkdata shapes pack OUT SRC...\n"
        "       mkdata shapes list ARCHIVE\n"
        "       mkdata shapes show ARCHIVE N OUT.png\n";
    if (argc < 1) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    const std::string what = argv[0];
    if (what == "pack" && argc >= 3) {
        std::vector<std::string> sources(argv + 2, argv + argc);
        return pack_shapes(argv[1], sources) ? 0 : 1;
    }
    if (what == "list" && argc == 2) {
        pc::start(pc::Config{}, nullptr);
        loadat(argv[1]);
        std::printf("%d @-numbers%s\n", int(loadat_count()), loadat_hotspots() ? ", with hotspots" : "");
        int16_t num;
        // A result of 0 means `num` holds another @-number; any other value ends the loop.
        for (int16_t r = loadat_findfirst(&num); r == 0; r = loadat_findnext(&num)) {
            uint8_t* block = nullptr;
            loadat_loadnum(num, &block);
            const uint8_t* shape = block + (loadat_hotspots() ? 4 : 0);
            std::printf("@%d %ux%u at %lu\n", num, unsigned(vgashap_width(shape)), unsigned(vgashap_height(shape)),
                        static_cast<unsigned long>(loadat_fileoffsets[num]));
            farfree(block);
        }
        loadat_close();
        return 0;
    }
    if (what == "show" && argc == 4) {
        char* end = nullptr;
        const long num = std::strtol(argv[2], &end, 10);
        // The range is checked before the casts to int16_t below, which would otherwise change a
        // larger number.
        if (*end != '\0' || num < 0 || num > 32767) {
            std::fprintf(stderr, "mkdata: bad @-number '%s'\n", argv[2]);
            return 2;
        }
        pc::start(pc::Config{}, nullptr);
        loadat(argv[1]);
        if (!loadat_exists(int16_t(num))) {
            std::fprintf(stderr, "mkdata: %s has no shape @%ld\n", argv[1], num);
            loadat_close();
            return 1;
        }
        pc::Picture picture;
        const bool drawn = render_shape(int16_t(num), picture);
        // Closed before the result is tested, so both outcomes release the archive. The picture is
        // already a separate copy.
        loadat_close();
        if (!drawn) return 1;
        std::string error;
        if (!host::png_write(argv[3], picture, error)) {
            std::fprintf(stderr, "mkdata: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Reached by an unknown subcommand and by a known one with the wrong number of arguments.
    std::fputs(usage.c_str(), stderr);
    return 2;
}

}  // namespace mkdata

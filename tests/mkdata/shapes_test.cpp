// The data builder's shape archives: sources it reads and refuses, the
// archive it writes (read back by the program's own reader), and the
// "shapes" command run as the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/files_fixture.h"
#include "assets/loadat.h"
#include "host/common/png.h"
#include "mkdata.h"
#include "pc/dos.h"
#include "svcs/palette.h"

namespace fs = std::filesystem;
using files_test::bytes_of;
using files_test::read_bytes;

namespace {

// Takes shape sources through parsing, packing and reading back, first by calling the builder's
// functions and then by running the built tool at this path. One small source, kSource, feeds most
// of the checks, so the expected bytes, offsets, listing and picture all follow from it and change
// with it. The archive reader keeps its archive open between calls, which is why the fixture
// closes it after each test.
const std::string kMkdata = std::string(KESTRION_GAME_DIR) + "/../tools/mkdata/mkdata";

// A dot is colour 0, # is 15 and a hex digit in either case is its own value, so ship's rows are
// 15 1 0 and 0 10 15. The gap between @0 and @3 is used below.
const char kSource[] =
    "# two shapes\n"
    "shape ship @3\n"
    "#1.\n"
    ".a#\n"
    "\n"
    "shape dot @0 _65\n"
    "F\n";

// Runs a command, its standard output into `out`; the exit status.
int run(const std::string& command, std::string* out = nullptr) {
    std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[256];
    // The output is read to its end even when nobody wants it; closing the pipe early could kill
    // the command and change its status.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = pclose(p);
    if (out) *out = text;
    // A command ended by a signal has no exit status and gives -1, as does a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Shapes : public files_test::InTempDir {
protected:
    void TearDown() override {
        // An archive opened by loadat is closed before the base class clears up the directory it
        // lies in.
        loadat_close();
        files_test::InTempDir::TearDown();
    }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
};

TEST_F(Shapes, SourcesThatAreRefused) {
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"a bad pixel", "shape a @0\n#x\n"},
        {"rows of two widths", "shape a @0\n##\n#\n"},
        {"a number given twice", "shape a @0\n#\n\nshape b @0\n#\n"},
        {"no @-number", "shape a 0\n#\n"},
        {"a negative @-number", "shape a @-1\n#\n"},
        {"a name with a colon", "shape a:b @1\n#\n"},
        {"a shape without rows", "shape a @0\n\nshape b @1\n#\n"},
        {"pixels outside a shape", "1.\n"},
        {"a bad character code", "shape a @0 _300\n#\n"},
        {"words after the code", "shape a @0 _65 more\n#\n"},
    };
    for (const auto& c : cases) {
        // Each case gets an empty set: several use @0, and a shape left from an earlier case could
        // get the next one refused as a repeated number.
        mkdata::ShapeSet set;
        EXPECT_FALSE(mkdata::parse_shapes("src.txt", c.text, set)) << c.name;
    }
}

TEST_F(Shapes, PackedArchiveReadsBackThroughTheProgram) {
    put("src.txt", kSource);
    ASSERT_TRUE(mkdata::pack_shapes(dir + "/out", {dir + "/src.txt"}));
    EXPECT_EQ(read_bytes(dir + "/out.gsk"), bytes_of("shape index\r\nship @3 : 10\r\ndot @0 _65 : 20\r\n"));
    const std::vector<uint8_t> gso = read_bytes(dir + "/out.gso");
    // A record is width and height as 16-bit little-endian words, then a byte a pixel: ship takes
    // 4 + 6 = 10 bytes, so dot starts at 10 + 10 = 20.
    const std::vector<uint8_t> want = {8, 0, 'K', 'S', 'H', 'P', 1, 0, 0, 0,   // header block
                                       3, 0, 2, 0, 15, 1, 0, 0, 10, 15,          // ship at 10
                                       1, 0, 1, 0, 15};                          // dot at 20
    EXPECT_EQ(gso, want);
    loadat("out");
    // The highest number plus one; 1 and 2 are counted though they have no shape.
    EXPECT_EQ(loadat_count(), 4);
    uint8_t* s = nullptr;
    loadat_loadnum(3, &s);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 10), std::vector<uint8_t>(want.begin() + 10, want.begin() + 20));
    farfree(s);

    // With hotspots every record carries its centre first.
    put("hot.txt", std::string("hotspot\n") + kSource);
    ASSERT_TRUE(mkdata::pack_shapes(dir + "/hot", {dir + "/hot.txt"}));
    artlist list{};
    artlist_load("hot", &list);
    EXPECT_EQ(list.hotspot, 1);
    // The centre is half the size rounded down, 3 / 2 = 1 and 2 / 2 = 1, ahead of the usual width
    // and height.
    EXPECT_EQ(std::vector<uint8_t>(list.shapes[3], list.shapes[3] + 8), (std::vector<uint8_t>{1, 0, 1, 0, 3, 0, 2, 0}));
    artlist_free(&list);
}

TEST_F(Shapes, KtfTextOfGlyphs) {
    mkdata::ShapeSet set;
    ASSERT_TRUE(mkdata::parse_shapes("src", kSource, set));
    // Only dot has a character code, so ship is left out; 4 and 5 come straight from the call.
    EXPECT_EQ(mkdata::ktf_of(set, "test", 4, 5), "E test\n\nS4,5\nP1\n\nC65,1,1\n\"?\"\n");
}

TEST_F(Shapes, CommandListsAndDrawsShapes) {
    ASSERT_TRUE(fs::exists(kMkdata)) << kMkdata;
    put("src.txt", kSource);
    EXPECT_EQ(run(kMkdata + " shapes pack " + dir + "/arch " + dir + "/src.txt"), 0);
    std::string listing;
    // The archive was packed as arch, so the tool must find it whatever the case of the name.
    EXPECT_EQ(run("cd " + dir + " && " + kMkdata + " shapes list ARCH", &listing), 0);
    EXPECT_EQ(listing, "4 @-numbers\n@0 1x1 at 20\n@3 3x2 at 10\n");

    // The drawing is the shape's pixels in the standard palette.
    EXPECT_EQ(run("cd " + dir + " && " + kMkdata + " shapes show arch 3 ship.png"), 0);
    auto colour = [](int i) {
        // Widens a 6-bit palette value to 8 bits by repeating its top bits below: 63 becomes 255
        // and 42 becomes 168 + 2 = 170.
        auto e = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
        return e(vga_default_palette[3 * i]) << 16 | e(vga_default_palette[3 * i + 1]) << 8 |
               e(vga_default_palette[3 * i + 2]);
    };
    pc::Picture want;
    want.width = 3;
    want.height = 2;
    for (int v : {15, 1, 0, 0, 10, 15}) want.rgb.push_back(colour(v));
    EXPECT_EQ(read_bytes(dir + "/ship.png"), host::png_encode(want));

    // A glyph of the sample shape font, against its source.
    mkdata::ShapeSet set;
    std::string text;
    ASSERT_TRUE(mkdata::read_text(std::string(KESTRION_SOURCE_DIR) + "/data/fonts/ksnbold.txt", text));
    ASSERT_TRUE(mkdata::parse_shapes("ksnbold.txt", text, set));
    // The font's shapes start at the space, code 32, so 'A' is at 65 - 32 = 33; the code is
    // checked next.
    const mkdata::ShapeSource& a = set.shapes['A' - 32];
    ASSERT_EQ(a.code, 'A');
    EXPECT_EQ(run(kMkdata + " shapes show " + KESTRION_GAME_DIR + "/ksnbold " + std::to_string(a.num) + " " + dir +
                  "/a.png"),
              0);
    pc::Picture glyph;
    glyph.width = a.w;
    glyph.height = a.h;
    for (uint8_t v : a.pixels) glyph.rgb.push_back(colour(v));
    EXPECT_EQ(read_bytes(dir + "/a.png"), host::png_encode(glyph));

    // Mistakes in the command line or the number.
    EXPECT_EQ(run(kMkdata + " shapes"), 2);
    EXPECT_EQ(run(kMkdata + " shapes show " + dir + "/arch x out.png"), 2);
    // A well-formed command that cannot be carried out ends with 1, a malformed one with 2. Number
    // 2 lies in the gap between dot and ship.
    EXPECT_EQ(run("cd " + dir + " && " + kMkdata + " shapes show arch 2 out.png"), 1);
    EXPECT_FALSE(fs::exists(dir + "/out.png"));
    EXPECT_EQ(run(kMkdata + " shapes pack " + dir + "/bad " + dir + "/missing.txt"), 1);
}

}  // namespace

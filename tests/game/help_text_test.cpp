// The help text's builder: the text goes into the game directory as it is,
// and a line too wide for the viewer's screen stops the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mkdata.h"

namespace fs = std::filesystem;

namespace {

// Read in binary, so that comparisons hold byte for byte, line ends included. A file that cannot
// be opened comes back as an empty string, not as an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpText, WidthIsCheckedAfterTabs) {
    char path[] = "/tmp/help-text-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    const std::string dir = path;
    fs::create_directories(dir + "/data/readme");
    fs::create_directories(dir + "/out");
    // The tab cases fit tab stops of four: "ab" and a tab reach column 4, and 74 more make 78,
    // while 4 + 76 = 80 is refused although that line has just 77 characters. The \r must not
    // count, or 78 would become 79.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"78 columns", std::string(78, 'x') + "\nshort\n", true},
        {"79 columns", "short\n" + std::string(79, 'x') + "\n", false},
        {"tab to 80", "\t" + std::string(76, 'x') + "\n", false},
        {"tab to 78", "ab\t" + std::string(74, 'x') + "\r\n", true},
        {"no end of line", std::string(78, 'y'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves its output behind, which would fail the check that a refused
        // text writes no file.
        fs::remove(dir + "/out/readme.ksn");
        std::ofstream(dir + "/data/readme/readme.txt", std::ios::binary) << c.text;
        EXPECT_EQ(mkdata::build_readme(dir + "/data", dir + "/out"), c.ok);
        if (c.ok) EXPECT_EQ(slurp(dir + "/out/readme.ksn"), c.text);
        else EXPECT_FALSE(fs::exists(dir + "/out/readme.ksn"));
    }
    fs::remove_all(dir);
}

TEST(HelpText, TheGameDirectoryHoldsTheShippedText) {
    const std::string text = slurp(KESTRION_SOURCE_DIR "/data/readme/readme.txt");
    // Two missing files would both read as empty and compare equal below.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(slurp(KESTRION_GAME_DIR "/readme.ksn"), text);
}

}  // namespace

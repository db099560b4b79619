// DOS file names on a directory of mixed-case host files.
#include <sys/stat.h>

#include <string>

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "pc/dosname.h"

using files_test::bytes_of;
using files_test::read_bytes;
using files_test::write_bytes;

namespace {

// Builds a small tree in a temporary directory before each test. Three files at its root differ
// only in case, so the host file system must tell case apart. The tests pass names without that
// directory, so it has to be the current one for them to resolve.
class DosNames : public files_test::InTempDir {
protected:
    void SetUp() override {
        files_test::InTempDir::SetUp();
        ASSERT_EQ(mkdir((dir + "/Fonts").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir + "/Fonts/Sub").c_str(), 0700), 0);
        write_bytes(dir + "/Fonts/Small.FNT", bytes_of("small"));
        write_bytes(dir + "/Fonts/Sub/deep.gsk", bytes_of("deep"));
        write_bytes(dir + "/README.KSN", bytes_of("upper"));
        write_bytes(dir + "/readme.ksn", bytes_of("lower"));
        write_bytes(dir + "/Readme.Ksn", bytes_of("mixed"));
    }
    // A failed open becomes the text (none), which keeps it apart from an empty file, whose
    // content would be an empty string. At most 31 bytes are read, more than the files here hold.
    std::string content(const char* name) {
        std::FILE* f = dos_fopen(name, "rb");
        if (!f) return "(none)";
        char buf[32] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        return std::string(buf, n);
    }
};

// ReadMe.ksn matches no file exactly but all three in another case; README.KSN wins because its
// second letter E (45h) sorts before the e (65h) of Readme.Ksn, and R before r.
TEST_F(DosNames, NamesFindTheirFilesAsDosWould) {
    struct Case {
        const char* name;
        const char* content;
    } const cases[] = {
        {"fonts\\small.fnt", "small"},
        {"FONTS/SMALL.FNT", "small"},
        {"c:\\Fonts\\Small.FNT", "small"},
        {"C:fonts/sub/DEEP.GSK", "deep"},
        {"\\fonts\\\\sub\\.\\deep.gsk", "deep"},
        {"fonts\\sub\\..\\small.fnt", "small"},
        {"..\\..\\fonts\\small.fnt", "small"},  // never above the drive's root
        {"readme.ksn", "lower"},                // an exact match first
        {"README.KSN", "upper"},
        {"Readme.Ksn", "mixed"},
        {"ReadMe.ksn", "upper"},                // else the first in byte order
        {"d:\\fonts\\small.fnt", "(none)"},     // no other drive
        {"fonts", "(none)"},                    // only regular files open
        {"fonts\\missing.fnt", "(none)"},
        {"", "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(content(c.name), c.content) << c.name;
}

TEST_F(DosNames, NewFilesAreMadeInTheDirectoriesFoundAndRemovedByName) {
    std::FILE* f = dos_fopen("FONTS\\SUB\\New.Txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    // This host path is exact in case, so it shows that the existing Fonts/Sub was used and that
    // the new file kept the spelling New.Txt.
    EXPECT_EQ(read_bytes(dir + "/Fonts/Sub/New.Txt"), bytes_of("new"));
    // Writing an existing name in another case writes that file.
    f = dos_fopen("fonts\\small.fnt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("again", f);
    std::fclose(f);
    EXPECT_EQ(read_bytes(dir + "/Fonts/Small.FNT"), bytes_of("again"));
    // A file cannot be made in a directory that is not there.
    EXPECT_EQ(dos_fopen("nodir\\x.txt", "wb"), nullptr);
    EXPECT_EQ(dos_remove("fonts/sub/NEW.TXT"), 0);
    EXPECT_EQ(content("fonts\\sub\\new.txt"), "(none)");
    EXPECT_NE(dos_remove("fonts/sub/NEW.TXT"), 0);
}

TEST_F(DosNames, HostPathsOfDosNames) {
    std::string path;
    EXPECT_TRUE(pc::dos_host_path("c:\\fonts\\sub\\DEEP.gsk", false, path));
    EXPECT_EQ(path, "./Fonts/Sub/deep.gsk");
    // With true the last part may be missing and keeps its given spelling. The same name then
    // fails with false, since building a path does not create the file.
    EXPECT_TRUE(pc::dos_host_path("fonts\\Made.New", true, path));
    EXPECT_EQ(path, "./Fonts/Made.New");
    EXPECT_FALSE(pc::dos_host_path("fonts\\Made.New", false, path));
    EXPECT_FALSE(pc::dos_host_path("c:\\", false, path));
    EXPECT_FALSE(pc::dos_host_path(nullptr, false, path));
}

}  // namespace

// The runtime's saved files and temporary files by DOS names: which host
// file a save replaces, files that are absent or unreadable, the folder for
// temporary files, and the comparison of names that ignores case.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

// Drives the DOS-named save, open, temporary-file and compare calls, and checks the results
// through the host's own view of the files. The file tests work in the fixture's temporary
// directory, where save writes a text through dos_replace and text_of reads it back by its exact
// host name. The name comparison needs no files and runs without the fixture.
class DosSave : public InTempDir {};

bool save(const char* name, const std::string& text) { return dos_replace(name, text.data(), text.size()); }

std::string text_of(const std::string& path) {
    const std::vector<uint8_t> b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

TEST_F(DosSave, ASaveReplacesTheFileItsDosNameFinds) {
    write_bytes("kestrion.cfg", bytes_of("old"));
    ASSERT_EQ(mkdir("SUB", 0755), 0);
    // A name may mix separators, case and dot parts: "C:/sub/../SUB/./other.dat" enters SUB,
    // leaves it, enters it again and ends at SUB/other.dat. Where saved is false, file is not
    // looked at.
    struct Case {
        std::string name;
        bool saved;
        std::string file;  // the host file that holds the new contents
    } cases[] = {
        {"KESTRION.CFG", true, "kestrion.cfg"},
        {"c:\\Kestrion.Cfg", true, "kestrion.cfg"},
        {"sub\\new.dat", true, "SUB/new.dat"},
        {"C:/sub/../SUB/./other.dat", true, "SUB/other.dat"},
        {dir + "/whole.dat", true, "whole.dat"},  // a path of the host the drive does not hold
        {"nodir\\x.dat", false, ""},
        {"d:\\x.dat", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text carries the case's own name, so the second save to kestrion.cfg cannot pass on
        // what the first one left there.
        const std::string text = "new for " + c.name;
        EXPECT_EQ(save(c.name.c_str(), text), c.saved);
        if (c.saved) {
            EXPECT_EQ(text_of(c.file), text);
        }
    }
    EXPECT_FALSE(dos_replace(nullptr, "x", 1));
    // A single kestrion.cfg shows that no second file in capitals was made, and that the refused
    // names left nothing behind here.
    EXPECT_EQ(listing(), (std::vector<std::string>{"SUB", "kestrion.cfg", "whole.dat"}));
}

TEST_F(DosSave, ASavedFileIsAbsentOrThereButUnreadable) {
    write_bytes("plain.dat", bytes_of("abc"));
    ASSERT_EQ(mkdir("folder.dat", 0755), 0);
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    // With opens and unreadable both false, the file is absent; unreadable alone means something
    // is there that cannot be read as a file.
    struct Case {
        const char* name;
        bool opens, unreadable;
        int error;
    } cases[] = {
        {"PLAIN.DAT", true, false, 0},
        {"missing.dat", false, false, ENOENT},
        {"nodir\\missing.dat", false, false, ENOENT},
        {"folder.dat", false, true, EACCES},
        {"pipe.dat", false, true, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the call must set it in every case,
        // even when the file opens.
        bool unreadable = !c.unreadable;
        errno = 0;
        std::FILE* f = dos_open_saved(c.name, unreadable);
        EXPECT_EQ(f != nullptr, c.opens);
        EXPECT_EQ(unreadable, c.unreadable);
        if (!c.opens) {
            EXPECT_EQ(errno, c.error);
        }
        if (f) std::fclose(f);
    }
}

TEST_F(DosSave, TemporaryFilesArePrivateInTheDosEnvironmentsFolder) {
    ASSERT_EQ(mkdir("scratch", 0755), 0);
    const std::string scratch = dir + "/scratch";
    pc::dos_setenv("TMPDIR", scratch.c_str());
    EXPECT_EQ(std::string(dos_tmpdir()), scratch);
    // The name must be writable, because dos_mkstemp puts the real name over the X's in place.
    std::string name = std::string(dos_tmpdir()) + "/kestrion-testXXXXXX";
    std::FILE* f = dos_mkstemp(name.data());
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(scratch + "/kestrion-test", 0), 0u);

    // Without TMPDIR in the DOS environment the host's folder is taken.
    pc::dos_setenv("TMPDIR", nullptr);
    // An empty TMPDIR on the host counts as unset and gives /tmp.
    const char* host = std::getenv("TMPDIR");
    EXPECT_EQ(std::string(dos_tmpdir()), host && *host ? host : "/tmp");
    pc::dos_setenv("TMPDIR", (dir + "/missing").c_str());
    char missing[128];
    std::snprintf(missing, sizeof missing, "%s/xXXXXXX", dos_tmpdir());
    // A folder that does not exist makes the call fail; no other folder is tried.
    EXPECT_EQ(dos_mkstemp(missing), nullptr);
}

TEST(DosNamesCompare, CaseOfTheLettersAToZIsIgnored) {
    // "[" and "{" differ by 20h, just as "A" and "a" do, so folding by that bit alone would
    // wrongly make them equal.
    struct Case {
        const char *a, *b;
        size_t n;  // 0: the whole names
        int sign;
    } cases[] = {
        {"KESTRION.CFG", "kestrion.cfg", 0, 0},
        {"Loop", "loop", 0, 0},
        {"abc", "abd", 0, -1},
        {"abd", "ABC", 0, 1},
        {"ab", "abc", 0, -1},
        {"abc", "ab", 0, 1},
        {"!BeginRL x", "!beginrl", 8, 0},
        {"!BeginRX", "!beginrl", 8, 1},
        {"\xC4", "\xE4", 0, -1},  // beyond ASCII the bytes are compared as they are
        {"[", "{", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int r = c.n ? dos_strnicmp(c.a, c.b, c.n) : dos_stricmp(c.a, c.b);
        // Only the sign counts: a result of 12 becomes 1 - 0 = 1, and -12 becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

}  // namespace

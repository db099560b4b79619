// Outside input that the hosts read or write before and after a run: only
// regular files are read, and only up to a limit; a journal names no time
// that a run cannot reach; --record writes only over a regular file; the
// settings file's lines are shown without their control characters.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/common/dirs.h"
#include "host/common/input_file.h"
#include "host/common/journal.h"
#include "host/headless/script.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for one test, removed after it.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the name has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/kestrion-inputs-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::error_code ec;
        // Links are removed as links and not followed, so a link to /dev/null leaves the device
        // alone. With the error code passed in, a failed removal neither throws nor fails the
        // test.
        fs::remove_all(dir, ec);
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is flushed and closed at the end of this statement, so the whole
        // text is in the file before the next step opens it.
        std::ofstream(at(name), std::ios::binary) << text;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A character device like /dev/null, made here: only root may.  False
    // (the case is skipped) otherwise.
    bool make_device(const std::string& name) const {
        // A mknod refused even to root also gives false, so callers must go by the result and not
        // by the user id.
        return geteuid() == 0 && mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }

    std::string dir;
};

using InputFile = Scratch;

// The limit is inclusive: 100 bytes pass with a limit of 100 and are refused with 99. The second
// call gets the text still full from the first, so the empty check proves that a refusal clears
// it.
TEST_F(InputFile, ReadsARegularFileUpToItsLimit) {
    write("f", std::string(100, 'x'));
    std::string text, why;
    EXPECT_TRUE(host::read_input_file(at("f"), 100, text, why)) << why;
    EXPECT_EQ(text, std::string(100, 'x'));
    EXPECT_FALSE(host::read_input_file(at("f"), 99, text, why));
    EXPECT_TRUE(text.empty());
    EXPECT_NE(why.find("longer than"), std::string::npos) << why;
}

TEST_F(InputFile, RefusesWhatIsNoRegularFileAtOnce) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);  // no writer: an open would wait for ever
    fs::create_directory(at("folder"));
    // A link is judged by what it leads to, so this one must be refused just like the pipe itself.
    fs::create_symlink(at("fifo"), at("link-to-fifo"));
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {at("fifo"), "not a regular file"},
        {at("link-to-fifo"), "not a regular file"},
        {at("folder"), "a folder"},
        {"/dev/zero", "not a regular file"},
        {at("missing"), "No such file"},
    };
    for (const Case& c : cases) {
        std::string text, why;
        EXPECT_FALSE(host::read_input_file(c.path, host::kInputFileLimit, text, why)) << c.path;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
    }
    // A null device reads as an empty file, so no length limit would catch it; only the check of
    // the file's kind can.
    if (make_device("device")) {
        std::string text, why;
        EXPECT_FALSE(host::read_input_file(at("device"), host::kInputFileLimit, text, why));
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    }
}

// Backslashes are doubled so that a typed "\e" can't be mistaken for an escaped ESC byte. The
// bytes C2 9B are one character, U+009B, a control; C2 A0 is U+00A0, just past that range, and
// stays. The NUL case gives its length, 5, because a plain literal would end at the NUL.
TEST(EscapeControl, ControlCharactersAreShownNotSent) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain = text", "plain = text"},
        {"red\x1b[31m", "red\\e[31m"},
        {"a\tb\r\n", "a\\tb\\r\\n"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"csi \xc2\x9b" "31m", "csi \\u009B31m"},
        {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},  // letters and a no-break space stay
    };
    for (const auto& c : cases) EXPECT_EQ(host::escape_control(c.in), c.out) << c.out;
}

TEST(JournalBound, TimesPastTheLongestRunAreRefusedWithTheirLine) {
    const std::string head = "kestrion journal 1\ncalendar 2000-01-01T12:00:00\nrun\n";
    const std::string last = std::to_string(host::kJournalLongest);
    const std::string past = std::to_string(host::kJournalLongest + 1);
    // Seven days of 86400 seconds at 1193182 clocks each, 721636473600 in all. That needs more
    // than 32 bits, hence the ull on the first factor.
    EXPECT_EQ(host::kJournalLongest, 7ull * 86400 * 1193182);
    struct Case {
        std::string events;
        int bad_line;  // 0: good
    } cases[] = {
        {last + " key 39\n10 time " + last + "\n", 0},
        {past + " key 39\n", 4},
        {"10 key 1c\n" + past + " close\n", 5},
        {"10 time " + past + "\n", 4},
        {"10 time 18446744073709551615\n", 4},
        {"10 time 99999999999999999999\n", 4},                        // 20 digits
        {"9223372036854775807 key 39\n", 4},                          // near 2^63
        {"123456789012345678901234567890 shot a.png\n", 4},
    };
    // The bound is inclusive and holds both for an event's own time and for the value after
    // "time". Numbers too long for 64 bits must get the same error as one clock too many, not wrap
    // round to a small time.
    for (const Case& c : cases) {
        host::Journal j;
        std::string error;
        const bool ok = host::parse_journal(head + c.events, j, error);
        if (c.bad_line == 0) {
            EXPECT_TRUE(ok) << c.events << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.events;
        // Finding the text at position 0 makes this a test of how the message starts; the limit is
        // named in it, not the refused number.
        EXPECT_EQ(error.rfind(std::to_string(c.bad_line) + ": a machine time past " + last, 0), 0u) << error;
    }
}

using ScriptAndJournalFiles = Scratch;

TEST_F(ScriptAndJournalFiles, EndlessOrSpecialFilesAreRefusedNamingThem) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    for (const std::string& path : {at("fifo"), std::string("/dev/zero")}) {
        host::Script s;
        host::Journal j;
        std::string error;
        EXPECT_FALSE(host::load_script(path, s, error));
        EXPECT_EQ(error, path + ": cannot read the script: not a regular file (a device, a pipe or a socket)");
        EXPECT_FALSE(host::load_journal(path, j, error));
        EXPECT_EQ(error, path + ": cannot read the journal: not a regular file (a device, a pipe or a socket)");
    }
    // An ordinary file must still load, or a loader that refused everything would pass.
    write("good.txt", "wait 1s\nexit\n");
    host::Script s;
    std::string error;
    EXPECT_TRUE(host::load_script(at("good.txt"), s, error)) << error;
}

using RecordPath = Scratch;

TEST_F(RecordPath, OnlyARegularFileOrANewOneInAFolderThatIsThere) {
    write("old.journal", "old");
    mkfifo(at("fifo").c_str(), 0600);
    fs::create_directory(at("folder"));
    // Relative targets are resolved from the link's own folder, not from the working directory.
    // The target of "link-to-new" does not exist, and such a link counts as a new file.
    fs::create_symlink("old.journal", at("link"));
    fs::create_symlink("new.journal", at("link-to-new"));
    fs::create_symlink("/dev/null", at("link-to-null"));
    // The two links point at each other, so following either one reaches no file.
    fs::create_symlink("loop-b", at("loop-a"));
    fs::create_symlink("loop-a", at("loop-b"));
    const bool device = make_device("null");
    struct Case {
        std::string name;
        const char* why;  // null: usable
    } cases[] = {
        {"old.journal", nullptr},
        {"new.journal", nullptr},
        {"link", nullptr},
        {"link-to-new", nullptr},
        {"fifo", "not a regular file"},
        {"folder", "a folder"},
        {"link-to-null", "not a regular file"},
        {"loop-a", "ends nowhere"},
        {"no-folder/new.journal", "no such folder"},
        {"null", device ? "not a regular file" : nullptr},
    };
    for (const Case& c : cases) {
        // Without the device this name is simply free and would pass as a new file, which
        // "new.journal" covers already.
        if (c.name == "null" && !device) continue;
        std::string error;
        const bool ok = host::journal_path_usable(at(c.name), error);
        if (!c.why) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(error.rfind(at(c.name) + ": cannot record the journal there: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // Opening for writing would have emptied the old file, or created the new one by its name or
    // through "link-to-new".
    EXPECT_EQ(read(at("old.journal")), "old");  // only looked at
    EXPECT_FALSE(fs::exists(at("new.journal")));
}

TEST(SettingsText, WhatALineSaysIsShownEscaped) {
    host::Options o;
    FILE* err = tmpfile();
    host::apply_settings("\x1b]0;pwned\x07 = 1\nscaling = fit\n", "k\x1b.conf", o, err);
    // The same stream was just written, so it must go back to the start before it can be read.
    rewind(err);
    char buf[256] = {0};
    ASSERT_NE(fgets(buf, sizeof buf, err), nullptr);
    fclose(err);
    // Both the file's name and the setting's name are escaped. fgets keeps the line's end, so the
    // expected text has it too.
    EXPECT_STREQ(buf, "kestrion: k\\e.conf:1: unknown setting '\\e]0;pwned\\x07'\n");
    EXPECT_EQ(o.scaling, host::Scaling::Fit);
}

}  // namespace

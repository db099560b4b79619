// Files and folders: what is at a path, opening only regular files, private
// files of unique names, folders and chains of links.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/platform.h"

using namespace platform_test;

namespace {

// Checks the platform layer's file functions against real entries in the test's own folder. SetUp
// lays out a regular file, a named pipe, a folder, a working link and a dangling one, and the
// tests reach them by relative paths because the base fixture has made that folder the current
// directory. Tests with many inputs run a table of cases, with SCOPED_TRACE naming the one that
// fails. Contents and permissions are read back through the helpers of fixture.h, not through the
// functions under test.
class Files : public InFolder {
protected:
    void SetUp() override {
        // Has to come first: it enters the fresh folder in which the relative names below are
        // created.
        InFolder::SetUp();
        write_text("plain.dat", "abc");
        ASSERT_EQ(::mkfifo("pipe", 0600), 0);  // no reader, no writer: a plain open would wait for ever
        ASSERT_EQ(::mkdir("folder", 0700), 0);
        ASSERT_EQ(::symlink("plain.dat", "link"), 0);
        ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
    }
};

TEST_F(Files, WhatIsAtAPath) {
    struct Case {
        const char* path;
        platform::Kind kind;
        // Whether the name itself is taken, without following a link: "dangling" is an entry
        // although its kind is Absent.
        bool entry;
    } cases[] = {
        {"plain.dat", platform::Kind::File, true},
        {"folder", platform::Kind::Directory, true},
        {"pipe", platform::Kind::Other, true},
        {"/dev/null", platform::Kind::Other, true},
        {"link", platform::Kind::File, true},
        {"dangling", platform::Kind::Absent, true},
        {"missing", platform::Kind::Absent, false},
        {"plain.dat/under", platform::Kind::Absent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::kind_of(c.path), c.kind);
        EXPECT_EQ(platform::entry_exists(c.path), c.entry);
    }
    std::vector<std::string> names = platform::list_directory(".");
    // A directory is read in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "folder", "link", "pipe", "plain.dat"}));
    // A path that cannot be listed gives an empty list, just as an empty folder would.
    EXPECT_TRUE(platform::list_directory("missing").empty());
    EXPECT_TRUE(platform::list_directory("plain.dat").empty());
}

TEST_F(Files, OnlyARegularFileOpens) {
    struct Case {
        const char* path;
        const char* mode;
        int error;  // 0: opens
    } cases[] = {
        {"plain.dat", "rb", 0},
        {"link", "r", 0},
        {"plain.dat", "r+b", 0},
        {"plain.dat", "ab", 0},
        {"pipe", "rb", EACCES},
        {"pipe", "wb", EACCES},
        {"pipe", "a", EACCES},
        {"pipe", "r+", EACCES},
        {"folder", "rb", EACCES},
        {"folder", "wb", EACCES},
        {"/dev/zero", "rb", EACCES},
        {"/dev/null", "wb", EACCES},
        {"missing", "rb", ENOENT},
        {"missing", "r+b", ENOENT},
        {"folder/missing/new", "wb", ENOENT},
        {"plain.dat", "wxb", EEXIST},
        {"plain.dat", "rq", EINVAL},
        {"plain.dat", "", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode);
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        std::FILE* f = platform::open_regular(c.path, c.mode);
        if (c.error == 0) {
            EXPECT_NE(f, nullptr);
        } else {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(errno, c.error);
        }
        if (f) std::fclose(f);
    }
    // This covers "r+b" and "ab", which open for writing without truncating, and the refused
    // "wxb".
    EXPECT_EQ(read_text("plain.dat"), "abc");  // nothing above wrote to it
}

TEST_F(Files, ModesReadWriteAppendAndCreateAsTheCLibraryDoes) {
    // Reading waits for data as usual once the file is open.
    std::FILE* f = platform::open_regular("plain.dat", "rb");
    ASSERT_NE(f, nullptr);
    // Zeroed and longer than the file, so the three bytes read are followed by a terminator for
    // the string comparison.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);

    ASSERT_NE(f = platform::open_regular("plain.dat", "ab"), nullptr);
    std::fputs("de", f);
    // Closing flushes the buffered text; read_text opens the file separately and would miss it
    // before that.
    std::fclose(f);
    EXPECT_EQ(read_text("plain.dat"), "abcde");

    ASSERT_NE(f = platform::open_regular("link", "wb"), nullptr);  // truncated through the link
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(read_text("plain.dat"), "x");

    ASSERT_NE(f = platform::open_regular("fresh.dat", "wxb"), nullptr);
    std::fclose(f);
    // 0666 with the bits of 022 taken away is 0644; InFolder::SetUp sets that mask.
    EXPECT_EQ(mode_of("fresh.dat"), 0644u);  // the ordinary permissions under the mask 022
}

TEST_F(Files, PrivateFilesHaveUniqueNamesOnlyTheirOwnerMayOpen) {
    ::umask(0);  // the file is private whatever the mask allows
    // Both start from the same template. Each call writes the name it chose back into its
    // argument, so afterwards the two strings must differ.
    std::string a = dir + "/shot-XXXXXX", b = a;
    std::FILE* fa = platform::create_private_file(a);
    std::FILE* fb = platform::create_private_file(b);
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(a.rfind(dir + "/shot-", 0), 0u);
    EXPECT_EQ(a.find("XXXXXX"), std::string::npos);
    EXPECT_EQ(mode_of(a), 0600u);
    EXPECT_EQ(mode_of(b), 0600u);
    std::fputs("written", fa);
    std::fclose(fa);
    std::fclose(fb);
    EXPECT_EQ(read_text(a), "written");

    std::string missing = dir + "/missing/shot-XXXXXX";
    errno = 0;
    EXPECT_EQ(platform::create_private_file(missing), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, FoldersAreMadeOneAtATime) {
    std::string error;
    EXPECT_TRUE(platform::make_directory("mine", true, error));
    // The flag asks for a private folder: 0700 when true, and when false 0777 less the mask 022,
    // which is 0755.
    EXPECT_EQ(mode_of("mine"), 0700u);
    EXPECT_TRUE(platform::make_directory("shared", false, error));
    EXPECT_EQ(mode_of("shared"), 0755u);
    // A name already taken fails, even by a dangling link, and so does a folder whose parent is
    // missing, since parents are not made.
    for (const char* there : {"mine", "plain.dat", "dangling", "missing/below"}) {
        SCOPED_TRACE(there);
        // Without this, the message of an earlier case would satisfy the check below.
        error.clear();
        EXPECT_FALSE(platform::make_directory(there, false, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(Files, ChainsOfLinksAreFollowedToTheirEnd) {
    ASSERT_EQ(::mkdir("keep", 0755), 0);
    // A relative target is read from the link's own folder, so this one climbs out of "keep" to
    // reach plain.dat.
    ASSERT_EQ(::symlink("../plain.dat", "keep/up"), 0);
    ASSERT_EQ(::symlink("keep/up", "chain"), 0);
    ASSERT_EQ(::symlink((dir + "/plain.dat").c_str(), "absolute"), 0);
    ASSERT_EQ(::symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(::symlink("loop-a", "loop-b"), 0);
    struct Case {
        const char* path;
        // The expected text is joined but not tidied: "chain" leads to keep/up, whose
        // "../plain.dat" is put after "./keep/". An empty string stands for a loop, while a
        // dangling link still yields the name it points to.
        std::string end;
    } cases[] = {
        {"plain.dat", "plain.dat"},
        {"missing", "missing"},
        {"link", "./plain.dat"},
        {"chain", "./keep/../plain.dat"},
        {"absolute", dir + "/plain.dat"},
        {"dangling", "./nowhere"},
        {"loop-a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::resolve_links(c.path), c.end);
    }
}

}  // namespace

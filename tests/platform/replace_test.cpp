// Whole-file replacement on real files: contents and permissions, links,
// files that may not be written, leftovers of interrupted replacements and
// replacements that fail half-way.
#include <cerrno>
#include <string>
#include <vector>

#include "../common/other_user.h"
#include "fixture.h"
#include "platform/platform.h"

using namespace platform_test;

namespace {

const std::string kOld = "old contents";
const std::string kNew = "the new contents";

bool replace(const std::string& path, const std::string& text, std::string* error = nullptr) {
    return platform::replace_file(path, text.data(), text.size(), error);
}

class Replace : public InFolder {};

TEST_F(Replace, WritesTheContentsWithThePermissionsTheFileShouldHave) {
    struct Case {
        const char* what;
        mode_t old_mode;  // 0: no file there before
        std::string text;
        mode_t mode;      // the file's afterwards (the folder's mask is 022)
    } cases[] = {
        {"a new file", 0, kNew, 0644},
        {"an old file keeps its permissions", 0640, kNew, 0640},
        {"a private one stays private", 0600, kNew, 0600},
        {"to nothing at all", 0644, "", 0644},
        {"a large file", 0, std::string(3 << 20, 'x'), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("file.dat");
        if (c.old_mode) {
            write_text("file.dat", kOld);
            ASSERT_EQ(::chmod("file.dat", c.old_mode), 0);
        }
        ASSERT_TRUE(replace("file.dat", c.text));
        EXPECT_EQ(read_text("file.dat"), c.text);
        EXPECT_EQ(mode_of("file.dat"), c.mode);
        EXPECT_EQ(listing(), std::vector<std::string>{"file.dat"});
    }
}

TEST_F(Replace, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
    ASSERT_EQ(::mkdir("keep", 0755), 0);
    write_text("keep/real.cfg", kOld);
    ASSERT_EQ(::chmod("keep/real.cfg", 0640), 0);
    // A relative link is read from the link's own folder.
    ASSERT_EQ(::symlink("real.cfg", "keep/link.cfg"), 0);
    ASSERT_EQ(::symlink("keep/link.cfg", "game.cfg"), 0);
    ASSERT_TRUE(replace("game.cfg", kNew));
    EXPECT_TRUE(is_link("game.cfg"));
    EXPECT_TRUE(is_link("keep/link.cfg"));
    EXPECT_EQ(read_text("keep/real.cfg"), kNew);
    EXPECT_EQ(mode_of("keep/real.cfg"), 0640u);
    EXPECT_EQ(listing(), (std::vector<std::string>{"game.cfg", "keep"}));

    // A link to a file not yet there creates the file it names.
    ASSERT_EQ(::symlink("keep/fresh.cfg", "new.cfg"), 0);
    ASSERT_TRUE(replace("new.cfg", kNew));
    EXPECT_EQ(read_text("keep/fresh.cfg"), kNew);
    EXPECT_TRUE(is_link("new.cfg"));

    // A loop of links replaces nothing.
    ASSERT_EQ(::symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(::symlink("loop-a", "loop-b"), 0);
    std::string error;
    EXPECT_FALSE(replace("loop-a", kNew, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Replace, AFileThatMayNotBeWrittenIsNotReplaced) {
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // the other user may create files here

    // Read-only for everyone: no write permission at all, which holds for
    // root as well.
    write_text("readonly.dat", kOld);
    ASSERT_EQ(::chmod("readonly.dat", 0444), 0);
    std::string error;
    EXPECT_FALSE(replace("readonly.dat", kNew, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_text("readonly.dat"), kOld);
    EXPECT_EQ(mode_of("readonly.dat"), 0444u);

    // Writable by its owner but not by the user who replaces it.
    write_text("theirs.dat", kOld);
    ASSERT_EQ(::chmod("theirs.dat", files_test::readable_not_writable_mode()), 0);
    EXPECT_TRUE(files_test::as_other_user([] { return !replace("theirs.dat", kNew); }));
    EXPECT_EQ(read_text("theirs.dat"), kOld);

    // A folder in the file's place.
    ASSERT_EQ(::mkdir("folder.dat", 0777), 0);
    EXPECT_FALSE(replace("folder.dat", kNew));

    // No temporary file stays behind from any of them.
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder.dat", "readonly.dat", "theirs.dat"}));
}

TEST_F(Replace, WhatAnInterruptedReplacementLeftIsRemovedByTheNext) {
    write_text("kestrion.cfg", kOld);
    // A half-written temporary file, as a kill during a replacement leaves it.
    write_text("kestrion.cfg.tmp", "half");
    ASSERT_TRUE(replace("kestrion.cfg", kNew));
    EXPECT_EQ(read_text("kestrion.cfg"), kNew);
    EXPECT_EQ(listing(), std::vector<std::string>{"kestrion.cfg"});

    // A link in the temporary file's place is removed, never written through.
    write_text("victim", kOld);
    ASSERT_EQ(::symlink("victim", "kestrion.cfg.tmp"), 0);
    ASSERT_TRUE(replace("kestrion.cfg", kOld));
    EXPECT_EQ(read_text("victim"), kOld);
    EXPECT_EQ(read_text("kestrion.cfg"), kOld);
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.cfg", "victim"}));
}

TEST_F(Replace, ReplacementsThroughALinkLeaveNoTemporaryFileWithTheLink) {
    // The temporary file lies beside the target, so that the rename stays
    // within one folder.
    ASSERT_EQ(::mkdir("keep", 0755), 0);
    ASSERT_EQ(::symlink("keep/real.dat", "kestrion.dat"), 0);
    ASSERT_TRUE(replace("kestrion.dat", kNew));
    ASSERT_TRUE(replace("kestrion.dat", kOld));
    EXPECT_EQ(read_text("keep/real.dat"), kOld);
    EXPECT_EQ(listing(), (std::vector<std::string>{"keep", "kestrion.dat"}));
}

TEST_F(Replace, AReplacementThatFailsLeavesTheOldFile) {
    write_text("kestrion.dat", kOld);
    // The temporary file's place is held by a folder that cannot go.
    ASSERT_EQ(::mkdir("kestrion.dat.tmp", 0755), 0);
    write_text("kestrion.dat.tmp/inside", "x");
    std::string error;
    EXPECT_FALSE(replace("kestrion.dat", kNew, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_text("kestrion.dat"), kOld);
    EXPECT_EQ(read_text("kestrion.dat.tmp/inside"), "x");

    // A folder that is not there, and no name at all.
    EXPECT_FALSE(replace("missing/kestrion.dat", kNew));
    EXPECT_FALSE(replace("", kNew));
    EXPECT_EQ(listing(), (std::vector<std::string>{"kestrion.dat", "kestrion.dat.tmp"}));
}

}  // namespace

// The window host's record of key and picture times: nothing without
// KESTRION_TIMES_FILE; with it, one line a note in the order they came,
// written when it closes; a file that cannot be written is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/sdl/sdl_trace.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(TimesTrace, NotesKeysAndPicturesOnlyWhenAsked) {
    const std::string path = testing::TempDir() + "kestrion-times.txt";
    std::remove(path.c_str());
    unsetenv("KESTRION_TIMES_FILE");
    host::TimesTrace off;
    off.open_from_environment();
    EXPECT_FALSE(off.on());
    off.key(40, 1, 2);
    EXPECT_TRUE(off.close());
    EXPECT_FALSE(std::ifstream(path).good()) << "a file was written without being asked for";

    setenv("KESTRION_TIMES_FILE", path.c_str(), 1);
    host::TimesTrace on;
    on.open_from_environment();
    ASSERT_TRUE(on.on());
    on.key(40, 1000000000123, 5000);
    on.picture(1000000000200, 6000, 1000000000300);
    on.key(19, 9000000000000000000, 18446744073709551615u);
    EXPECT_TRUE(on.close());
    EXPECT_EQ(read_all(path),
              "key 40 1000000000123 5000\n"
              "picture 1000000000200 6000 1000000000300\n"
              "key 19 9000000000000000000 18446744073709551615\n");
    EXPECT_FALSE(on.on()) << "closed: nothing more is noted";
    std::remove(path.c_str());

    setenv("KESTRION_TIMES_FILE", "/nonexistent-folder/times.txt", 1);
    host::TimesTrace bad;
    bad.open_from_environment();
    bad.key(40, 1, 2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.close());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the times"), std::string::npos);
    unsetenv("KESTRION_TIMES_FILE");
}

}  // namespace

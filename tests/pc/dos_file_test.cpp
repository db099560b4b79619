// Opening files as DOS does: only a regular file opens, to read or to
// write; a folder, a device or a pipe is "access denied" at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"

namespace {

TEST(DosFiles, OnlyRegularFilesOpen) {
    char t[] = "/tmp/kestrion-dosfile-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string dir = t;
    const std::string file = dir + "/plain.dat", fifo = dir + "/pipe", folder = dir + "/folder";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("abc", f);
        std::fclose(f);
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: a plain open would wait for ever
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    struct Case {
        std::string name;
        const char* mode;
        int error;  // 0: opens
    } cases[] = {
        {file, "rb", 0},
        {fifo, "rb", EACCES},
        {folder, "rb", EACCES},
        {"/dev/zero", "rb", EACCES},
        {dir + "/missing.dat", "rb", ENOENT},
        // Nor does anything but a regular file open to be written: a pipe
        // without a reader would hold the program, a device take the bytes.
        {fifo, "wb", EACCES},
        {fifo, "ab", EACCES},
        {folder, "wb", EACCES},
        {"/dev/null", "wb", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.mode);
        errno = 0;
        std::FILE* f = dos_fopen(c.name.c_str(), c.mode);
        if (c.error == 0) {
            ASSERT_NE(f, nullptr);
            char buf[8] = {};
            // Reads wait for data as usual once the file is open.
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
            EXPECT_STREQ(buf, "abc");
            std::fclose(f);
        } else {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(errno, c.error);
            if (f) std::fclose(f);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

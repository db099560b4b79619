// Each test of the platform layer runs in a fresh empty folder of its own,
// which is the current directory while it runs.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/files_fixture.h"

namespace platform_test {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

inline bool is_link(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The exit status of a child process that runs `body`, or -1 when it did
// not exit by itself.
template <class Body>
int in_child(Body body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class InFolder : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char t[] = "/tmp/kestrion-platform-test-XXXXXX";
        ASSERT_NE(::mkdtemp(t), nullptr);
        dir = t;
        old_mask_ = ::umask(022);
        ASSERT_EQ(::chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ::umask(old_mask_);
        if (::chdir("/") != 0) std::perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<std::string> listing() const { return files_test::names_in(dir); }

private:
    mode_t old_mask_ = 022;
};

}  // namespace platform_test

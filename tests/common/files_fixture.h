// Each test runs in a fresh empty directory with a fresh machine, so files
// written by one test (or by the exit handlers at the end of the run) never
// land in the build tree or in another test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/debug.h"
#include "host/common/peripherals.h"
#include "pc/machine.h"

namespace files_test {

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The names in the folder `dir`, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A directory that outlives every test: the process ends in it, so the exit
// handlers' files go there.  It is removed at exit after them: its remover is
// registered before any test can register an exit handler of the program.
inline const char* parking_dir() {
    static char dir[64] = "";  // no destructor: still there for the remover at exit
    static pid_t owner = 0;    // forked children (death tests) leave it alone
    if (!dir[0]) {
        owner = getpid();
        std::snprintf(dir, sizeof dir, "/tmp/kestrion-files-XXXXXX");
        if (!mkdtemp(dir)) std::snprintf(dir, sizeof dir, "/tmp");
        std::atexit([] {
            if (getpid() == owner && std::string(dir) != "/tmp") {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        });
    }
    return dir;
}

// The host of these tests: the printer's paper is "kestrion.prn" in the
// test's folder, and a serial port's bytes are appended to the file named for
// it (none: dropped).
class FilesHost : public pc::Host {
public:
    uint64_t sync(uint64_t clock) override { return clock; }
    bool printer_out(uint8_t byte) override { return paper.print(byte); }
    void serial_out(int port, uint8_t byte) override {
        if (port < 0 || port > 3 || serial_path[port].empty()) return;
        std::ofstream out(serial_path[port], std::ios::binary | std::ios::app);
        out.put(static_cast<char>(byte));
    }
    host::Peripherals paper;
    std::string serial_path[4];
};

// One host for the whole run: the machine keeps it after a test has ended,
// for the program's exit handlers at the end of the process.
inline FilesHost& files_host() {
    static FilesHost* host = new FilesHost;
    return *host;
}

class InTempDir : public ::testing::Test {
protected:
    std::string dir;
    FilesHost& host = files_host();

    void SetUp() override {
        char t[] = "/tmp/kestrion-files-test-XXXXXX";
        const char* d = mkdtemp(t);
        ASSERT_NE(d, nullptr);
        dir = d;
        parking_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (std::string& p : host.serial_path) p.clear();
        start_machine(pc::Config{});
    }

    void start_machine(pc::Config config) {
        host.paper.set_printer_path(dir + "/kestrion.prn");
        pc::start(config, &host);
        dbg_reset_state();
    }

    void TearDown() override {
        dbg_reset_state();
        if (chdir(parking_dir()) != 0) std::perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::vector<std::string> listing() const { return names_in(dir); }
};

}  // namespace files_test

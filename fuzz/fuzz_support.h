// Shared by the fuzz targets: a fresh machine for every input, the input as
// a file in a private directory, and a way back from the program's exits
// (the loaders end the program on bad input, which is their proper answer).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/abort.h"

namespace fuzz {

struct ProgramExit {
    int status;
};

// The fuzz run's own folder, where the program under test writes its files;
// removed with everything in it when the run ends normally (a crash keeps it
// beside the crashing input).
inline char private_directory[] = "/tmp/kestrion-fuzzXXXXXX";

inline void remove_private_directory() {
    std::error_code ec;
    std::filesystem::remove_all(private_directory, ec);
}

inline void enter_private_directory() {
    static bool done = false;
    if (done) return;
    if (!mkdtemp(private_directory) || chdir(private_directory) != 0) std::abort();
    std::atexit(remove_private_directory);
    done = true;
}

// A fresh machine without a host, standard output discarded.
inline void fresh_machine() {
    enter_private_directory();
    pc::Config config;
    config.com_fitted[0] = false;
    pc::start(config, nullptr);
    pc::set_stdout_sink([](const char*, size_t) {});
}

inline void write_input(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The file descriptors open now.
inline std::set<int> open_fds() {
    std::set<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
        closedir(d);
    }
    return fds;
}

// An abort ends the program with the files it was reading still open, as
// the end of the process would close them; here the run goes on, so the
// files an input left open are closed behind it.
struct FileGuard {
    std::set<int> before = open_fds();
    ~FileGuard() {
        for (int fd : open_fds())
            if (!before.count(fd)) close(fd);
    }
};

// The clue an abort kept for the end of the program, given back after an
// input, so that every run gives back what it took.
inline void forget_clue() {
    farfree(const_cast<char*>(svcs_clue_text));
    svcs_clue_text = nullptr;
    svcs_clue_num = 0;
}

}  // namespace fuzz

// The fuzz build links with --wrap=exit: while a target runs the program's
// code (`fuzz::Running` in scope), an exit becomes an exception that the
// target catches, so the run goes on with the next input.  The fuzzer's own
// exits stay exits.
namespace fuzz {
inline bool running = false;
struct Running {
    Running() { running = true; }
    ~Running() { running = false; }
};
}  // namespace fuzz

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz::running) throw fuzz::ProgramExit{status};
    __real_exit(status);
}

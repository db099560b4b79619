// Shared by the fuzz targets: a fresh machine for every input, the input as
// a file in a private directory, and a way back from the program's exits
// (the loaders end the program on bad input, which is their proper answer).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "pc/machine.h"

namespace fuzz {

struct ProgramExit {
    int status;
};

inline void enter_private_directory() {
    static bool done = false;
    if (done) return;
    char tmpl[] = "/tmp/kestrion-fuzzXXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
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

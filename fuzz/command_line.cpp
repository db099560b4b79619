// The host's command line: the input split at NUL bytes into arguments,
// parsed, and turned into the machine's configuration.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/common/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    std::vector<std::string> args{"kestrion"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(char(data[i]));
        }
    }
    if (!arg.empty()) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    host::Options options;
    if (host::parse_options(int(args.size()), argv.data(), options, sink) == 0) {
        (void)host::make_config(options, 0);
        (void)host::in_out_dir(options, "shot.png");
    }
    return 0;
}

// The headless host's input script parser.
#include <string>

#include "fuzz_support.h"
#include "host/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Script script;
    std::string error;
    // The result is ignored: a rejected script is as good an outcome here as an accepted one.
    host::parse_script(std::string(reinterpret_cast<const char*>(data), size), script, error);
    return 0;
}

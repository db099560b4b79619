// The window's settings file (kestrion.conf): any text applies or is
// named as bad line by line, and the values it sets stay in their ranges.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/common/dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Options options;
    FILE* sink = std::fopen("/dev/null", "w");
    host::apply_settings(std::string(reinterpret_cast<const char*>(data), size), "kestrion.conf", options, sink);
    if (sink) std::fclose(sink);
    if (options.joy_deadzone < 0 || options.joy_deadzone > 90 || options.audio_device.size() > 200) std::abort();
    return 0;
}

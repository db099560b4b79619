// The window host's drawing choice: the parts that need no window.
#include "host/common/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace host {

bool gl_renderer_is_software(const std::string& gl_renderer) {
    std::string s = gl_renderer;
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const char* const kSoftware[] = {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer", "swiftshader",
        "lavapipe", "gdi generic", "basic render",
    };
    // A match anywhere in the string counts, so version details around the name do no harm.
    for (const char* name : kSoftware)
        if (s.find(name) != std::string::npos) return true;
    return s.empty();  // an implementation that does not say what it is: assume the worst
}

bool no_graphics_device(const std::string& dev_dir) {
#ifdef __linux__
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code forms do not throw: a missing dri folder just ends this loop, and the search
    // goes on in `dev_dir` itself.
    for (fs::directory_iterator it(fs::path(dev_dir) / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Matches names such as card0 and renderD128.
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return false;
    }
    for (fs::directory_iterator it(dev_dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("nvidia", 0) == 0) return false;
    }
    // Also reached when `dev_dir` cannot be read: no node found counts as no device.
    return true;
#else
    (void)dev_dir;
    return false;
#endif
}

}  // namespace host

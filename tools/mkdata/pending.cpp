// Builders whose data is still to come write nothing yet.
#include "mkdata.h"

namespace mkdata {
__attribute__((weak)) bool build_font(const std::string&, const std::string&) { return true; }
__attribute__((weak)) bool build_colormap(const std::string&, const std::string&) { return true; }
__attribute__((weak)) bool build_sfx(const std::string&, const std::string&) { return true; }
}  // namespace mkdata

// The browser toolchain's C library starts a process with a file-creation
// mask of 0777, so every file the program creates would have no permissions
// at all (and a saved settings file could not be read back).  Both browser
// builds start with the ordinary 022 instead, before anything else runs.
#include "platform/platform.h"

namespace {

const struct UsualMask {
    UsualMask() { platform::use_ordinary_file_permissions(); }
} usual_mask;

}  // namespace

// DOS file names on the host's files.  A DOS name separates its parts with
// "\" or "/", may start with the drive "C:" (the machine's one drive, whose
// root is the directory the program runs in), and finds a file whatever the
// case of its name on the host, as DOS would: an exact match first, then the
// first name that differs only in case.
#pragma once

#include <string>

namespace pc {

// The host path (relative to the program's directory) of the DOS name
// `name`.  For a name to be created (`create`), the last part need not exist
// yet and keeps its spelling when no file matches it.  False when the name
// cannot be a file of the drive (another drive, a missing directory, an
// empty name).
// `root` is the host folder that stands for the drive's root.
bool dos_host_path(const char* name, bool create, std::string& out, const std::string& root = ".");

}  // namespace pc

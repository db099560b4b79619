// Whole-file rewrites that never leave a damaged file behind: the new
// contents go to a fresh file beside the old one, are flushed to the disk,
// and are then renamed over it.  A crash, a kill or a full disk at any point
// leaves either the old file or the new one.
#pragma once

#include <cstddef>

// Replaces the file `name` (in the current directory or at a path) with
// `len` bytes of `data`.  False, with the old file untouched, when anything
// fails.
bool file_replace(const char* name, const void* data, size_t len);

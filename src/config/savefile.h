// Files that the program reads at start and later saves whole (settings,
// score table, calibration).
//
// Reading tells a file that is absent (start from defaults; a save creates
// it) from one that is there but cannot be read (no permission, not a
// regular file, an I/O error).  A file that could not be read is never
// replaced: its owner keeps its table in memory and saves nothing, and the
// reason goes to the debug log.
//
// Saving writes the new contents to a temporary file beside the target
// ("<name>.tmp", created afresh for the owner only), flushes it to the disk
// and renames it over the target, so a crash, a kill or a full disk at any
// point leaves either the old file or the new one.  A temporary file left by
// an interrupted save is removed by the next one.
#pragma once

#include <cstddef>
#include <cstdio>

// Opens `name` for reading.  Null when it cannot be opened; `unreadable` is
// then true when the file exists but cannot be read (logged), false when
// there is no such file.
std::FILE* file_open_saved(const char* name, bool& unreadable);

// After reading from `f`: true (and logged) when a read failed with an
// error rather than at the end of the file.
bool file_read_failed(std::FILE* f, const char* name);

// Replaces the file `name` (in the current directory or at a path) with
// `len` bytes of `data`.  A symbolic link is followed: the file it names is
// replaced and the link stays.  A file that may not be written (no write
// permission for anyone, or none for this process) is not replaced.  False,
// with the old file untouched, when anything fails.
bool file_replace(const char* name, const void* data, size_t len);

// What the Windows implementation of the platform layer shares: paths as
// the system's UTF-16 and back, and the system's error codes as errno.
#pragma once

#include <string>

namespace platform::win32 {

// `path` (UTF-8, "/" or "\" between its parts) as the system's wide string
// with "\" between them.
std::wstring wide_path(const std::string& path);
// UTF-8 of a wide string from the system; `slashes` turns its "\" into "/".
std::string utf8(const wchar_t* text, size_t length, bool slashes);
inline std::string utf8(const std::wstring& text, bool slashes) { return utf8(text.data(), text.size(), slashes); }
// Sets errno from the system's last error: ENOENT, EACCES, EEXIST, ENOSPC,
// EINVAL, else EIO.  Returns the errno value.
int errno_from_last_error();

}  // namespace platform::win32

// Files of outside input that the hosts read whole before a run (an input
// script, a journal, the window's settings): only a regular file is read,
// and only up to a size limit, so that a device, a pipe or an endless file
// given in their place is refused at once instead of holding the run.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The largest script or journal that is read: 64 MiB, some million events.
constexpr size_t kInputFileLimit = size_t(64) << 20;

// Reads the regular file `path` whole into `text`.  False, with `why` saying
// what is wrong (without the path), when it is a folder, a device, a pipe or
// a socket (refused without opening it), cannot be read, or holds more than
// `limit` bytes.
bool read_input_file(const std::string& path, size_t limit, std::string& text, std::string& why);

// `text` as it may be shown on a terminal: a control character (and DEL)
// becomes "\n", "\t", "\r", "\e" or "\xHH" (one of U+0080 to U+009F in UTF-8
// "\u00HH"), a backslash "\\"; the rest stays.
std::string escape_control(const std::string& text);

}  // namespace host

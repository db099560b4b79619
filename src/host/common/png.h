// Screenshots as PNG files: 8-bit RGB, one IDAT, no ancillary chunks, so the
// same picture always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

// The whole PNG file of a picture.  An empty picture (or no memory for the
// compression) gives an empty vector.
std::vector<uint8_t> png_encode(const pc::Picture& picture);

// Writes the PNG to `path` whole, as platform::replace_file does.  False
// (with `error` set) when the file cannot be written.
bool png_write(const std::string& path, const pc::Picture& picture, std::string& error);

}  // namespace host

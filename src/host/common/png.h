// Screenshots as PNG files: 8-bit RGB, one IDAT, no ancillary chunks, so the
// same picture always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

uint32_t crc32(const uint8_t* data, size_t len, uint32_t crc = 0);
uint32_t adler32(const uint8_t* data, size_t len, uint32_t adler = 1);

// A zlib stream (RFC 1950) of `data`: LZ77 with fixed Huffman codes.
std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t len);

// The whole PNG file of a picture.  An empty picture gives an empty vector.
std::vector<uint8_t> png_encode(const pc::Picture& picture);

// Writes the PNG beside `path` and renames it over `path`.  False (with
// `error` set) when the file cannot be written.
bool png_write(const std::string& path, const pc::Picture& picture, std::string& error);

}  // namespace host

// PNG encoding for screenshots; zlib gives the deflate stream and the
// chunks' checksums.
#include "host/common/png.h"

#include <zlib.h>

#include <cstdio>

#include "platform/platform.h"

namespace host {

namespace {

// PNG integers go most significant byte first; shifting gives that order on any host: 640 (0x280)
// becomes 00 00 02 80.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, but the checksum covers type and data, so `start` is taken
// after the length is written. IHDR has 13 bytes of data, and its checksum runs over 17.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = ::crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_be32(out, static_cast<uint32_t>(crc));
}

// A zlib stream of the image rows.  Empty if zlib fails (no memory).
std::vector<uint8_t> compress_rows(const std::vector<uint8_t>& raw) {
    // `size` goes in as the worst-case capacity and comes back as the length really used, which
    // the resize below cuts the buffer to.
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (::compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

}  // namespace

std::vector<uint8_t> png_encode(const pc::Picture& picture) {
    std::vector<uint8_t> file;
    // Checked before the casts, as a negative size would turn into a huge `size_t`. Pixels beyond
    // width times height are ignored.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return file;
    const size_t w = static_cast<size_t>(picture.width), h = static_cast<size_t>(picture.height);
    // Each row: filter type 0, then R, G, B for every pixel.
    std::vector<uint8_t> raw;
    // One filter byte a row and three bytes a pixel: 640 x 400 takes 400 * (1 + 1920) = 768400
    // bytes.
    raw.reserve(h * (1 + 3 * w));
    for (size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const uint32_t* row = picture.rgb.data() + y * w;
        for (size_t x = 0; x < w; ++x) {
            // A pixel is 0xRRGGBB in the low 24 bits; the casts drop whatever the top byte holds.
            raw.push_back(static_cast<uint8_t>(row[x] >> 16));
            raw.push_back(static_cast<uint8_t>(row[x] >> 8));
            raw.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.insert(file.end(), signature, signature + 8);
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, static_cast<uint32_t>(w));
    put_be32(ihdr, static_cast<uint32_t>(h));
    ihdr.push_back(8);  // bit depth
    ihdr.push_back(2);  // truecolour
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering
    ihdr.push_back(0);  // no interlace
    const std::vector<uint8_t> idat = compress_rows(raw);
    // Even a one-pixel picture compresses to some bytes, so an empty stream can only mean that
    // zlib failed.
    if (idat.empty()) return {};
    put_chunk(file, "IHDR", ihdr);
    put_chunk(file, "IDAT", idat);
    put_chunk(file, "IEND", {});
    return file;
}

bool png_write(const std::string& path, const pc::Picture& picture, std::string& error) {
    const std::vector<uint8_t> bytes = png_encode(picture);
    if (bytes.empty()) {
        error = "no picture to write";
        return false;
    }
    return platform::replace_file(path, bytes.data(), bytes.size(), &error);
}

}  // namespace host

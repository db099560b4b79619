// PNG encoding for screenshots: CRC-32, Adler-32 and a small deflate of our own.
#include "host/common/png.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Bits go into bytes least significant first, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(uint32_t bits, int count) {
        acc_ |= static_cast<uint64_t>(bits) << fill_;
        fill_ += count;
        while (fill_ >= 8) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            fill_ -= 8;
        }
    }
    // Huffman codes are sent most significant bit first.
    void put_code(uint32_t code, int length) {
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    }
    void flush() {
        if (fill_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// The fixed literal/length code of deflate.
void put_literal_length(BitWriter& w, unsigned symbol) {
    if (symbol < 144) {
        w.put_code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.put_code(0x190 + (symbol - 144), 9);
    } else if (symbol < 280) {
        w.put_code(symbol - 256, 7);
    } else {
        w.put_code(0xC0 + (symbol - 280), 8);
    }
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void put_match(BitWriter& w, unsigned length, unsigned distance) {
    int li = 28;
    while (kLengthBase[li] > length) --li;
    put_literal_length(w, 257 + static_cast<unsigned>(li));
    if (kLengthExtra[li]) w.put(length - kLengthBase[li], kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > distance) --di;
    w.put_code(static_cast<uint32_t>(di), 5);
    if (kDistExtra[di]) w.put(distance - kDistBase[di], kDistExtra[di]);
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t len, uint32_t crc) {
    const auto& t = crc_table();
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) crc = t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const uint8_t* data, size_t len, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (len > 0) {
        // 5552 bytes is the most that can be summed before b must be reduced.
        size_t n = len < 5552 ? len : 5552;
        len -= n;
        while (n--) {
            a += *data++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t len) {
    std::vector<uint8_t> out;
    out.reserve(len / 8 + 64);
    out.push_back(0x78);  // deflate, 32 KB window
    out.push_back(0x01);  // fastest; (0x7801 % 31 == 0)
    BitWriter w(out);
    w.put(1, 1);  // one block, the last
    w.put(1, 2);  // fixed Huffman codes

    // Greedy LZ77 over hash chains of three-byte prefixes, bounded in depth
    // so that a screenshot takes a few milliseconds.
    constexpr unsigned kWindow = 32768, kMaxLen = 258, kMinLen = 3, kDepth = 24;
    constexpr unsigned kHashBits = 15;
    std::vector<int32_t> head(1u << kHashBits, -1);
    std::vector<int32_t> prev(len > 0 ? len : 1, -1);
    auto hash = [&](size_t i) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        if (i + 2 >= len) return;
        const uint32_t h = hash(i);
        prev[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };
    size_t i = 0;
    while (i < len) {
        unsigned best_len = 0, best_dist = 0;
        if (i + kMinLen <= len) {
            const uint32_t h = hash(i);
            int32_t cand = head[h];
            const size_t max_len = (len - i) < kMaxLen ? (len - i) : kMaxLen;
            for (unsigned depth = 0; cand >= 0 && depth < kDepth; ++depth) {
                const size_t dist = i - static_cast<size_t>(cand);
                if (dist > kWindow) break;
                unsigned l = 0;
                while (l < max_len && data[static_cast<size_t>(cand) + l] == data[i + l]) ++l;
                if (l > best_len) {
                    best_len = l;
                    best_dist = static_cast<unsigned>(dist);
                    if (l == max_len) break;
                }
                cand = prev[static_cast<size_t>(cand)];
            }
        }
        if (best_len >= kMinLen) {
            put_match(w, best_len, best_dist);
            for (unsigned k = 0; k < best_len; ++k) insert(i + k);
            i += best_len;
        } else {
            put_literal_length(w, data[i]);
            insert(i);
            ++i;
        }
    }
    put_literal_length(w, 256);  // end of block
    w.flush();
    put_be32(out, adler32(data, len));
    return out;
}

std::vector<uint8_t> png_encode(const pc::Picture& picture) {
    std::vector<uint8_t> file;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return file;
    const size_t w = static_cast<size_t>(picture.width), h = static_cast<size_t>(picture.height);
    // Each row: filter type 0, then R, G, B for every pixel.
    std::vector<uint8_t> raw;
    raw.reserve(h * (1 + 3 * w));
    for (size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const uint32_t* row = picture.rgb.data() + y * w;
        for (size_t x = 0; x < w; ++x) {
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
    put_chunk(file, "IHDR", ihdr);
    put_chunk(file, "IDAT", zlib_compress(raw.data(), raw.size()));
    put_chunk(file, "IEND", {});
    return file;
}

bool png_write(const std::string& path, const pc::Picture& picture, std::string& error) {
    const std::vector<uint8_t> bytes = png_encode(picture);
    if (bytes.empty()) {
        error = "no picture to write";
        return false;
    }
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(name.data());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(name.data(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}

}  // namespace host

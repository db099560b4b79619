// Stored-block zlib streams and CRC-32 (see zlib.h).
#include "zlib.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uLong kStoredMax = 65535;  // bytes one stored block holds

uint32_t adler32(const Bytef* p, uLong n) {
    uint32_t a = 1, b = 0;
    while (n > 0) {
        // 5552 bytes at most before the sums must be reduced (no overflow).
        uLong chunk = n < 5552 ? n : 5552;
        n -= chunk;
        while (chunk--) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

}  // namespace

uLong compressBound(uLong n) {
    const uLong blocks = n / kStoredMax + 1;
    return 2 + blocks * 5 + n + 4;
}

int compress2(Bytef* dest, uLongf* dest_len, const Bytef* src, uLong n, int /*level*/) {
    if (*dest_len < compressBound(n)) return Z_BUF_ERROR;
    Bytef* out = dest;
    *out++ = 0x78;  // deflate, 32 KB window
    *out++ = 0x01;  // check bits: 0x7801 is a multiple of 31
    uLong left = n;
    const Bytef* p = src;
    do {
        const uLong len = left < kStoredMax ? left : kStoredMax;
        left -= len;
        *out++ = left == 0 ? 1 : 0;  // BFINAL on the last block, BTYPE 00
        *out++ = static_cast<Bytef>(len & 0xFF);
        *out++ = static_cast<Bytef>(len >> 8);
        *out++ = static_cast<Bytef>(~len & 0xFF);
        *out++ = static_cast<Bytef>((~len >> 8) & 0xFF);
        if (len) std::memcpy(out, p, len);
        out += len;
        p += len;
    } while (left > 0);
    const uint32_t check = adler32(src, n);
    *out++ = static_cast<Bytef>(check >> 24);
    *out++ = static_cast<Bytef>(check >> 16);
    *out++ = static_cast<Bytef>(check >> 8);
    *out++ = static_cast<Bytef>(check);
    *dest_len = static_cast<uLongf>(out - dest);
    return Z_OK;
}

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t c = static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
    for (uInt i = 0; i < len; ++i) c = table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

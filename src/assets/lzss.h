// LZSS stream coder: a 4096-byte ring, matches of 3 to 18 bytes, one flag
// byte for every eight items.  Input and output go through byte source and
// sink routines so the same coder serves memory blocks and open files.
#pragma once

#include <cstdint>
#include <cstdio>

// Returns the next input byte (0..255) or -1 at the end of the input.
using lzss_source = int (*)();
// Takes one output byte; its result is ignored.
using lzss_sink = int (*)(int byte);

void lzss_decode(lzss_source source, lzss_sink sink);
void lzss_encode(lzss_source source, lzss_sink sink);

// Memory variants: read srclen bytes at src, keep at most dstlen bytes at
// dst.  The result is the number of bytes the coder produced (larger than
// dstlen when the output was cut short); it is also stored through count
// when count is not null.
uint32_t lzss_decode_mem(const uint8_t* src, uint32_t srclen, uint8_t* dst, uint32_t dstlen,
                         uint32_t* count);
uint32_t lzss_encode_mem(const uint8_t* src, uint32_t srclen, uint8_t* dst, uint32_t dstlen,
                         uint32_t* count);

struct lzss_buffer {
    uint32_t length;  // bytes held (input) or capacity, then bytes produced (output)
    uint8_t* data;
};
uint32_t lzss_decode_buf(lzss_buffer* in, lzss_buffer* out);
uint32_t lzss_encode_buf(lzss_buffer* in, lzss_buffer* out);

void lzss_decode_file(std::FILE* in, std::FILE* out);
void lzss_encode_file(std::FILE* in, std::FILE* out);

// The part of the deflate library's interface that the screenshot encoder
// uses, for the browser build, whose toolchain brings no deflate library: a
// valid zlib stream of stored (uncompressed) blocks, and the CRC-32 of the
// PNG chunks.  Same names and meanings, so the encoder compiles unchanged.
#pragma once

#include <cstddef>

typedef unsigned long uLong;
typedef unsigned long uLongf;
typedef unsigned int uInt;
typedef unsigned char Bytef;

#define Z_OK 0
#define Z_BUF_ERROR (-5)
#define Z_DEFAULT_COMPRESSION (-1)

// Largest stream that compress2 makes of `source_len` bytes.
uLong compressBound(uLong source_len);
// Writes a zlib stream of `source` into `dest` (room for *dest_len bytes) and
// sets *dest_len to its length.  Z_BUF_ERROR when it does not fit.  `level`
// is accepted and ignored: every block is stored.
int compress2(Bytef* dest, uLongf* dest_len, const Bytef* source, uLong source_len, int level);
// The CRC-32 (the polynomial of PNG and zip) of `len` bytes, continuing `crc`
// (0 to start).
uLong crc32(uLong crc, const Bytef* buf, uInt len);

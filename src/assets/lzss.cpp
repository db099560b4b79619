// LZSS coder.  The stream format and the encoder's binary-tree match finder
// are the classic ones, so compressed pictures made by other tools of the
// same family decode here bit for bit.
#include "assets/lzss.h"

#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

namespace {

constexpr int N = 4096;        // ring size
// A match code has four bits for its length, so 16 lengths fit, and with 3 as the shortest the
// longest is 18.
constexpr int F = 18;          // longest match
constexpr int THRESHOLD = 2;   // a match must be longer than this to be coded
constexpr int NIL = N;         // empty tree link

enum { IDLE, DECODING, ENCODING };
int mode = IDLE;

// Every run shares this module state, so only one decode or encode can be in progress; a source or
// sink routine must not start another. The extra F - 1 bytes repeat the ring's start for the
// encoder's string compares.
uint8_t* ring = nullptr;                 // N + F - 1 bytes
uint16_t* lson = nullptr;                // N + 1
uint16_t* rson = nullptr;                // N + 257: entries N+1..N+256 are the roots
// NIL here means the position is not in a tree. Entry N is a scratch slot: relinking an absent
// child writes to it, which saves a test.
uint16_t* dad = nullptr;                 // N + 1
// Set by insert_node for the string it has just inserted; delete_node leaves both alone.
int match_position = 0, match_length = 0;

// Running counts and bounds of the memory variants.
const uint8_t* mem_src = nullptr;
uint32_t mem_srclen = 0, mem_read = 0;
uint8_t* mem_dst = nullptr;
uint32_t mem_dstlen = 0, mem_written = 0;
std::FILE* file_in = nullptr;
std::FILE* file_out = nullptr;

// Video mode 3 is the 80 x 25 text screen, set first so the message can be read if a graphics mode
// was on.
[[noreturn]] void out_of_memory() {
    REGS r{};
    r.x.ax = 0x0003;
    int86(0x10, &r, &r);
    dos_printf("lzss: out of memory");
    dos_fflush();
    std::exit(1);
}

void* zeroed(uint32_t count, uint32_t size) {
    void* p = farcalloc(count, size);
    if (!p) out_of_memory();
    return p;
}

// Coder and decoder must start from the same contents, because early matches may refer to these
// spaces.
void prepare_ring() {
    ring = static_cast<uint8_t*>(zeroed(N + F - 1, 1));
    std::memset(ring, ' ', N - F);
}

// After a decode only the ring was allocated, so the tree pointers are still null here.
void release() {
    farfree(ring);
    farfree(lson);
    farfree(rson);
    farfree(dad);
    ring = nullptr;
    lson = rson = dad = nullptr;
    mode = IDLE;
}

// Adds the 18-byte string at r to the tree for its first byte and, on the way down, records the
// longest match met. The string must be complete in the ring, and r must not be in a tree already.
void insert_node(int r) {
    // A root has only a right link, so the first step has to go right.
    int cmp = 1;
    const uint8_t* key = &ring[r];
    // The first byte picks the root: 0x41 gives 4097 + 65 = 4162. All strings below it share that
    // byte, so the compare starts at 1.
    int p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson[p] != NIL) {
                p = rson[p];
            } else {
                rson[p] = static_cast<uint16_t>(r);
                dad[r] = static_cast<uint16_t>(p);
                return;
            }
        } else {
            if (lson[p] != NIL) {
                p = lson[p];
            } else {
                lson[p] = static_cast<uint16_t>(r);
                dad[r] = static_cast<uint16_t>(p);
                return;
            }
        }
        int i;
        for (i = 1; i < F; i++) {
            cmp = key[i] - ring[p + i];
            if (cmp != 0) break;
        }
        if (i > match_length) {
            match_position = p;
            match_length = i;
            if (match_length >= F) break;
        }
    }
    // A full match: the new string takes the old node's place in the tree.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = static_cast<uint16_t>(r);
    dad[rson[p]] = static_cast<uint16_t>(r);
    if (rson[dad[p]] == p)
        rson[dad[p]] = static_cast<uint16_t>(r);
    else
        lson[dad[p]] = static_cast<uint16_t>(r);
    // Equal strings are never held twice. The newer position is kept since it stays in the ring
    // longer, and the mark makes a later delete_node of p do nothing.
    dad[p] = NIL;
}

void delete_node(int p) {
    if (dad[p] == NIL) return;  // not in the tree
    int q;
    if (rson[p] == NIL) {
        q = lson[p];
    } else if (lson[p] == NIL) {
        q = rson[p];
    } else {
        // With two children, the replacement is the largest string of the left subtree, which
        // keeps the tree ordered. If the left child has no right child it is that string itself
        // and keeps its own left subtree.
        q = lson[p];
        if (rson[q] != NIL) {
            do {
                q = rson[q];
            } while (rson[q] != NIL);
            rson[dad[q]] = lson[q];
            dad[lson[q]] = dad[q];
            lson[q] = lson[p];
            dad[lson[p]] = static_cast<uint16_t>(q);
        }
        rson[q] = rson[p];
        dad[rson[p]] = static_cast<uint16_t>(q);
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p)
        rson[dad[p]] = static_cast<uint16_t>(q);
    else
        lson[dad[p]] = static_cast<uint16_t>(q);
    dad[p] = NIL;
}

int mem_source() {
    if (mem_read >= mem_srclen) return -1;
    return mem_src[mem_read++];
}

// Counts bytes even when they no longer fit: 100 bytes into a 64-byte block stores 64 and counts
// 100. With a length of 0 nothing is stored, so the size alone can be measured.
int mem_sink(int byte) {
    if (mem_written < mem_dstlen) mem_dst[mem_written] = static_cast<uint8_t>(byte);
    mem_written++;
    return byte;
}

void mem_reset(const uint8_t* src, uint32_t srclen, uint8_t* dst, uint32_t dstlen) {
    mem_src = src;
    mem_srclen = srclen;
    mem_read = 0;
    mem_dst = dst;
    mem_dstlen = dstlen;
    mem_written = 0;
}

int file_source() {
    int c = std::fgetc(file_in);
    return c == EOF ? -1 : c;
}

int file_sink(int byte) { return std::fputc(byte, file_out); }

}  // namespace

// Runs until the source ends; an end in the middle of an item drops that item without an error.
void lzss_decode(lzss_source source, lzss_sink sink) {
    mode = DECODING;
    prepare_ring();
    // Must equal the encoder's starting r, as match positions are absolute ring indexes.
    int r = N - F;
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            int c = source();
            if (c < 0) break;
            // The high byte counts items: eight shifts bring a zero down to bit 8, and the next
            // flag byte is then read.
            flags = static_cast<unsigned>(c) | 0xFF00;
        }
        if (flags & 1) {
            int c = source();
            if (c < 0) break;
            sink(c);
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (N - 1);
        } else {
            int b0 = source();
            if (b0 < 0) break;
            int b1 = source();
            if (b1 < 0) break;
            // Bytes 0x23 0x12 give position 0x123 and j = 4, and the loop copies j + 1 = 5 bytes.
            int i = b0 | ((b1 & 0xF0) << 4);
            int j = (b1 & 0x0F) + THRESHOLD;
            for (int k = 0; k <= j; k++) {
                uint8_t x = ring[(i + k) & (N - 1)];
                sink(x);
                // Stored at once, so a match may overlap its own output: position r - 1 repeats
                // the last byte.
                ring[r] = x;
                r = (r + 1) & (N - 1);
            }
        }
    }
    release();
}

void lzss_encode(lzss_source source, lzss_sink sink) {
    mode = ENCODING;
    lson = static_cast<uint16_t*>(zeroed(N + 1, sizeof(uint16_t)));
    rson = static_cast<uint16_t*>(zeroed(N + 257, sizeof(uint16_t)));
    dad = static_cast<uint16_t*>(zeroed(N + 1, sizeof(uint16_t)));
    for (int i = N + 1; i <= N + 256; i++) rson[i] = NIL;
    for (int i = 0; i < N; i++) dad[i] = NIL;
    prepare_ring();

    // One flag byte and up to eight items of two bytes.
    uint8_t code_buf[17];
    code_buf[0] = 0;
    int code_buf_ptr = 1;
    uint8_t mask = 1;
    int s = 0, r = N - F;
    int len;
    for (len = 0; len < F; len++) {
        int c = source();
        if (c < 0) break;
        ring[r + len] = static_cast<uint8_t>(c);
    }
    if (len == 0) {
        release();
        return;
    }
    // Puts the strings that begin in the spaces into the trees, so leading blanks can match.
    // Position r goes last because the first item needs its match result.
    for (int i = 1; i <= F; i++) insert_node(r - i);
    insert_node(r);
    do {
        // Near the end of the input the ring holds stale bytes after the last len ones, and a
        // match must not cover them.
        if (match_length > len) match_length = len;
        if (match_length <= THRESHOLD) {
            // A literal uses up one input byte, and this length drives the refill below.
            match_length = 1;
            code_buf[0] |= mask;
            code_buf[code_buf_ptr++] = ring[r];
        } else {
            code_buf[code_buf_ptr++] = static_cast<uint8_t>(match_position);
            code_buf[code_buf_ptr++] =
                static_cast<uint8_t>(((match_position >> 4) & 0xF0) | (match_length - (THRESHOLD + 1)));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            for (int i = 0; i < code_buf_ptr; i++) sink(code_buf[i]);
            code_buf[0] = 0;
            code_buf_ptr = 1;
            mask = 1;
        }
        int last_match_length = match_length;
        int i;
        for (i = 0; i < last_match_length; i++) {
            int c = source();
            if (c < 0) break;
            // The old string must leave the tree before its bytes change, or later compares would
            // follow a wrong order.
            delete_node(s);
            ring[s] = static_cast<uint8_t>(c);
            // Mirrors the first 17 bytes past the ring's end, so a string at 4090 can be compared
            // up to index 4107 without wrapping.
            if (s < F - 1) ring[s + N] = static_cast<uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            insert_node(r);
        }
        // The input has ended: the window still moves on for each byte coded, but len shrinks
        // until nothing is left.
        while (i++ < last_match_length) {
            delete_node(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) insert_node(r);
        }
    } while (len > 0);
    // Sends the last, partly filled group; its unused flag bits are 0, and the decoder stops when
    // it finds no bytes for them.
    if (code_buf_ptr > 1)
        for (int i = 0; i < code_buf_ptr; i++) sink(code_buf[i]);
    release();
}

uint32_t lzss_decode_mem(const uint8_t* src, uint32_t srclen, uint8_t* dst, uint32_t dstlen,
                         uint32_t* count) {
    mem_reset(src, srclen, dst, dstlen);
    lzss_decode(mem_source, mem_sink);
    if (count) *count = mem_written;
    return mem_written;
}

uint32_t lzss_encode_mem(const uint8_t* src, uint32_t srclen, uint8_t* dst, uint32_t dstlen,
                         uint32_t* count) {
    mem_reset(src, srclen, dst, dstlen);
    lzss_encode(mem_source, mem_sink);
    if (count) *count = mem_written;
    return mem_written;
}

uint32_t lzss_decode_buf(lzss_buffer* in, lzss_buffer* out) {
    // The capacity in out->length is overwritten by the count produced, so set it again before
    // reusing the buffer.
    out->length = lzss_decode_mem(in->data, in->length, out->data, out->length, nullptr);
    return out->length;
}

uint32_t lzss_encode_buf(lzss_buffer* in, lzss_buffer* out) {
    out->length = lzss_encode_mem(in->data, in->length, out->data, out->length, nullptr);
    return out->length;
}

// Starts at the current position of each file and leaves both open.
void lzss_decode_file(std::FILE* in, std::FILE* out) {
    file_in = in;
    file_out = out;
    lzss_decode(file_source, file_sink);
}

void lzss_encode_file(std::FILE* in, std::FILE* out) {
    file_in = in;
    file_out = out;
    lzss_encode(file_source, file_sink);
}

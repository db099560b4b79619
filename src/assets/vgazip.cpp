// Screen save and restore.  A save in memory is one block: kind, x, y, w, h
// (16 bits each), the 768 palette bytes, then the pixels row by row.  A save
// on disk is a small block: the kind, then the zero-terminated path of a
// temporary file holding x, y, w, h, the palette and the pixels.

#include "assets/vgazip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "svcs/palette.h"

namespace {

constexpr uint32_t kHeader = 777;       // kind, four words, palette
constexpr uint32_t kFileHeader = 776;   // four words, palette
constexpr uint32_t kReserve = 32000;    // heap that must stay free after a save in memory
constexpr uint32_t kDiskHandle = 50;
constexpr int kRowsPerPoll = 21;
constexpr int kScreenW = 320, kScreenH = 200;

inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint8_t* screen() { return video_memory(0xA000); }

// Row i of the rectangle, column j, as a screen offset; -1 when it lies off
// the screen (such pixels are saved as 0 and never written back).
inline long screen_offset(uint16_t x, uint16_t y, int j, int i) {
    const long sx = long(x) + j, sy = long(y) + i;
    if (sx >= kScreenW || sy >= kScreenH) return -1;
    return sy * kScreenW + sx;
}

void poll_if_due(int row) {
    if (row % kRowsPerPoll == 0) kbd_hit();
}

uint8_t* save_to_disk(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    // The file is made by mkstemp: a fresh name only the owner can open.
    std::string path = std::string(dos_tmpdir()) + "/kestrion-vgazipXXXXXX";
    const uint32_t size = path.size() + 2 > kDiskHandle ? uint32_t(path.size() + 2) : kDiskHandle;
    uint8_t* handle = static_cast<uint8_t*>(farmalloc(size));
    if (handle == nullptr) {
        svcs_clue("vgazip(): farmalloc");
        svcs_abort(10);
    }
    std::memset(handle, 0, size);
    handle[0] = VGAZIP_FILE;
    std::memcpy(handle + 1, path.c_str(), path.size() + 1);
    char* name = reinterpret_cast<char*>(handle + 1);
    std::FILE* f = dos_mkstemp(name);
    if (f == nullptr) {
        farfree(handle);
        return nullptr;
    }
    uint8_t head[kFileHeader];
    put16(head, x);
    put16(head + 2, y);
    put16(head + 4, w);
    put16(head + 6, h);
    vga_getdac(head + 8, 256, 0);
    std::fwrite(head, 1, sizeof head, f);
    const uint8_t* s = screen();
    for (int i = 0; i < h; ++i) {
        poll_if_due(i);
        for (int j = 0; j < w; ++j) {
            const long off = screen_offset(x, y, j, i);
            std::fputc(s != nullptr && off >= 0 ? s[off] : 0, f);
        }
    }
    kbd_poll(12);
    std::fclose(f);
    return handle;
}

void restore_from_disk(uint8_t* handle) {
    const char* name = reinterpret_cast<const char*>(handle + 1);
    if (std::FILE* f = std::fopen(name, "rb")) {
        uint8_t head[kFileHeader];
        std::memset(head, 0, sizeof head);
        const size_t got = std::fread(head, 1, 8, f);
        (void)got;
        const uint16_t x = get16(head), y = get16(head + 2), w = get16(head + 4), h = get16(head + 6);
        std::fseek(f, 8, SEEK_SET);
        if (std::fread(head + 8, 1, 768, f) == 768) vga_setdac(head + 8, 256, 0);
        uint8_t* s = screen();
        for (int i = 0; i < h; ++i) {
            poll_if_due(i);
            for (int j = 0; j < w; ++j) {
                const int c = std::fgetc(f);
                if (c == EOF) break;
                const long off = screen_offset(x, y, j, i);
                if (s != nullptr && off >= 0) s[off] = uint8_t(c);
            }
        }
        kbd_poll(12);
        std::fclose(f);
        kbd_poll(12);
    }
    std::remove(name);
}

}  // namespace

uint8_t* vgazip(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    const uint32_t size = kHeader + uint32_t(w) * h;
    uint8_t* block = static_cast<uint8_t*>(farmalloc(size));
    if (block != nullptr) {
        void* probe = farmalloc(kReserve);
        if (probe != nullptr) {
            farfree(probe);
        } else {
            farfree(block);
            block = nullptr;
        }
    }
    if (block == nullptr) return save_to_disk(x, y, w, h);

    block[0] = VGAZIP_MEMORY;
    put16(block + 1, x);
    put16(block + 3, y);
    put16(block + 5, w);
    put16(block + 7, h);
    vga_getdac(block + 9, 256, 0);
    const uint8_t* s = screen();
    uint8_t* out = block + kHeader;
    for (int i = 0; i < h; ++i) {
        poll_if_due(i);
        for (int j = 0; j < w; ++j) {
            const long off = screen_offset(x, y, j, i);
            *out++ = s != nullptr && off >= 0 ? s[off] : 0;
        }
    }
    return block;
}

void vgazip_restore(uint8_t* handle) {
    if (handle == nullptr) return;
    if (handle[0] == VGAZIP_MEMORY) {
        const uint16_t x = get16(handle + 1), y = get16(handle + 3), w = get16(handle + 5), h = get16(handle + 7);
        vga_setdac(handle + 9, 256, 0);
        uint8_t* s = screen();
        const uint8_t* in = handle + kHeader;
        for (int i = 0; i < h; ++i) {
            poll_if_due(i);
            for (int j = 0; j < w; ++j, ++in) {
                const long off = screen_offset(x, y, j, i);
                if (s != nullptr && off >= 0) s[off] = *in;
            }
        }
    } else if (handle[0] == VGAZIP_FILE) {
        restore_from_disk(handle);
    } else {
        return;  // not a save: the block is left alone
    }
    farfree(handle);
}

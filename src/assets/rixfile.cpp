// Picture reader.  The plain form is read straight from the file; the
// compressed form keeps its line location table and one decoded line, so a
// full-screen picture costs about one line of extra memory and rows read top
// to bottom are decoded once each.
#include "assets/rixfile.h"

#include <cstdio>
#include <cstring>

#include "assets/lzss.h"
#include "pc/dos.h"
#include "svcs/abort.h"

namespace {

constexpr long kPaletteOffset = 10;
constexpr long kPixelOffset = 778;

std::FILE* file = nullptr;
uint16_t width = 0, height = 0;
bool compressed = false;
uint32_t* llutable = nullptr;  // height + 1 absolute offsets
uint8_t* oneline = nullptr;    // width bytes
long held = -1;                // line held in oneline
// The compressed bytes of the line being decoded.  Module state, so that
// rixfile_close frees it also after the decoder ended the program for lack
// of memory half-way through a line.
uint8_t* line_input = nullptr;

char clue_text[128];

[[noreturn]] void fail(const char* what, int code) {
    std::snprintf(clue_text, sizeof clue_text, "rixfile: %s", what);
    svcs_clue(clue_text);
    svcs_abort(static_cast<int16_t>(code));
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Makes line y the one held in oneline.  `from_pixel` selects the failure
// clue: a block copy reports the size it could not allocate.
void make_current(int y, bool from_pixel) {
    if (y == held) return;
    uint32_t size = llutable[y + 1] - llutable[y];
    if (size > 0) {
        line_input = static_cast<uint8_t*>(farmalloc(size));
        if (!line_input) {
            if (from_pixel) fail("getpixel", 10);
            svcs_clue_text = "rixfile: input";
            svcs_clue_num = size;
            svcs_abort(10);
        }
        std::fseek(file, static_cast<long>(llutable[y]), SEEK_SET);
        size = static_cast<uint32_t>(std::fread(line_input, 1, size, file));
        lzss_decode_mem(line_input, size, oneline, width, nullptr);
        farfree(line_input);
        line_input = nullptr;
    }
    held = y;
}

void copy_block(int x, int y, int w, int h, uint8_t* dest) {
    if (!file) return;
    if (compressed) {
        for (int r = y; r < y + h; r++) {
            if (r >= 0 && r < height) {
                make_current(r, false);
                // A picture narrower than the caller expects gives zeros past
                // its right edge rather than bytes from beyond the line.
                int avail = (x >= 0 && x < width) ? width - x : 0;
                int n = w < avail ? w : avail;
                if (n > 0) std::memcpy(dest, oneline + x, static_cast<size_t>(n));
                if (n < w) std::memset(dest + (n > 0 ? n : 0), 0, static_cast<size_t>(w - (n > 0 ? n : 0)));
            } else {
                std::memset(dest, 0, static_cast<size_t>(w));
            }
            dest += w;
        }
        return;
    }
    long at = kPixelOffset + static_cast<long>(static_cast<int32_t>(y) * width + x);
    std::fseek(file, at, SEEK_SET);
    for (int r = 0; r < h; r++) {
        for (int i = 0; i < w; i++) {
            int c = std::fgetc(file);
            *dest++ = static_cast<uint8_t>(c == EOF ? 0 : c);
        }
        std::fseek(file, static_cast<long>(width - w), SEEK_CUR);
    }
}

}  // namespace

int rixfile_open(const char* name) {
    file = dos_fopen(name, "rb");
    if (!file) fail(name, 30);
    uint8_t header[10] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    (void)got;  // a short file reads as zeros
    width = read16(header + 4);
    height = read16(header + 6);
    compressed = std::memcmp(header, "LCR", 3) == 0;
    held = -1;
    if (compressed) {
        llutable = static_cast<uint32_t*>(farmalloc((static_cast<uint32_t>(height) + 1) * 4));
        oneline = static_cast<uint8_t*>(farmalloc(width ? width : 1));
        if (!llutable || !oneline) fail("llutable/oneline", 10);
        std::memset(oneline, 0, width);
        std::fseek(file, kPixelOffset, SEEK_SET);
        for (uint32_t i = 0; i <= height; i++) {
            uint8_t b[4] = {};
            if (std::fread(b, 1, 4, file) != 4) std::memset(b, 0, 4);
            llutable[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        }
        // A table that runs backwards would make a line of negative length:
        // clamp it to an empty line instead of reading past the file.
        for (uint32_t i = 0; i < height; i++)
            if (llutable[i + 1] < llutable[i]) llutable[i + 1] = llutable[i];
    }
    return 0;
}

void rixfile_close() {
    if (file) std::fclose(file);
    file = nullptr;
    farfree(llutable);
    farfree(oneline);
    farfree(line_input);
    llutable = nullptr;
    oneline = nullptr;
    line_input = nullptr;
    held = -1;
}

void rixfile_palette(uint8_t* buffer) {
    if (!file) return;
    std::fseek(file, kPaletteOffset, SEEK_SET);
    size_t got = std::fread(buffer, 1, 768, file);
    (void)got;
}

void rixfile_getblock(int x, int y, int w, int h, uint8_t* dest) { copy_block(x, y, w, h, dest); }

void rixfile_getshape(int x, int y, int w, int h, uint8_t* shape) {
    shape[0] = static_cast<uint8_t>(w);
    shape[1] = static_cast<uint8_t>(w >> 8);
    shape[2] = static_cast<uint8_t>(h);
    shape[3] = static_cast<uint8_t>(h >> 8);
    copy_block(x, y, w, h, shape + 4);
}

uint8_t rixfile_getpixel(int x, int y) {
    if (!file) return 0;
    if (compressed && y >= 0 && y < height) {
        make_current(y, true);
        return (x >= 0 && x < width) ? oneline[x] : 0;
    }
    std::fseek(file, kPixelOffset + static_cast<long>(static_cast<int32_t>(y) * width + x), SEEK_SET);
    int c = std::fgetc(file);
    return static_cast<uint8_t>(c == EOF ? 0 : c);
}

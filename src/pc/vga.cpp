// The VGA adapter: the memory of the three modes that the program uses (80 x
// 25 text with the monochrome page beside it, 640 x 480 in four planes behind
// the sequencer's map mask, 320 x 200 with a byte a pixel), the 256-entry DAC,
// the registers that the program touches (sequencer, graphics controller,
// CRTC cursor, input status with the retrace bit) and the video BIOS (int 10h).

#include <array>
#include <algorithm>
#include <cstring>

#include "pc/bus.h"
#include "pc/vga.h"
#include "pc/devices.h"

namespace pc {
namespace {

constexpr int kTextCols = 80;
constexpr int kTextRows = 25;

struct Vga {
    int mode = 0x03;
    // The four planes side by side: plane p of offset off is byte p of
    // planes[off], so one write through the map mask is one word.
    uint32_t planes[65536];
    uint8_t linear[65536];     // mode 13h
    uint8_t text[0x8000];      // B800h
    uint8_t mono[0x8000];      // B000h
    uint8_t dac[256][3];
    uint8_t dac_write = 0, dac_read = 0, dac_sub = 0;
    bool dac_reading = false;  // last index written was 3C7h
    uint8_t pixel_mask = 0xFF;
    uint8_t seq_index = 0, seq[8] = {};
    uint8_t gc_index = 0, gc[9] = {};
    uint8_t crtc_index = 0, crtc[0x19] = {};
    uint8_t attr_index = 0;
    bool attr_flip = false;
    uint8_t attr[0x15] = {};
    uint8_t misc = 0x67;
};
Vga g;

// The monochrome page as the last look at it found it: its first screen of
// cells, and how often it was seen to change.  The page is compared only
// once the program has written to it (a byte write, or its window handed
// out), so a program that never does costs nothing.
constexpr size_t kMonoBytes = size_t(kTextCols) * kTextRows * 2;
struct MonoSeen {
    uint8_t cells[kMonoBytes];
    uint64_t generation = 0;
    bool touched = false;
};
MonoSeen mono_seen;

// What changed since the last render_update: everything, or a range of
// mode-12h rows.
bool dirty_all = true;
int dirty_first = 0, dirty_end = 0;        // rows
int dirty_col_first = 0, dirty_col_end = 0;  // byte columns
// Inside that range, the tiles of 8 rows by one byte column (8 pixels) that
// changed: a bit per byte column in two words for each band of 8 rows.  A
// game frame changes a few scattered outlines, whose rectangle holds far
// more than they do; only these tiles are converted and shown.
constexpr int kTileRows = 8, kBands = 480 / kTileRows;
uint64_t dirty_tiles[kBands][2] = {};

void mark_tiles(int row_lo, int col_lo, int row_hi, int col_hi) {
    // The bits col_lo..col_hi of the two words.
    auto span = [](int lo, int hi, int base) -> uint64_t {
        lo = std::max(lo - base, 0);
        hi = std::min(hi - base, 63);
        if (lo > hi) return 0;
        const uint64_t upto = hi == 63 ? ~uint64_t(0) : (uint64_t(1) << (hi + 1)) - 1;
        return upto & ~((uint64_t(1) << lo) - 1);
    };
    const uint64_t low = span(col_lo, col_hi, 0), high = span(col_lo, col_hi, 64);
    for (int b = row_lo / kTileRows; b <= row_hi / kTileRows; ++b) {
        dirty_tiles[b][0] |= low;
        dirty_tiles[b][1] |= high;
    }
}

// The 256-colour picture as render_update last converted it, with the
// palette and pixel mask it was converted through and the picture it went
// into: the next update compares the pixels with it (a mapped window shows
// no single write) and converts only the rectangle that differs.
struct Shown256 {
    const Picture* picture = nullptr;
    uint8_t pixels[320 * 200];
    uint32_t pal[256];
    uint8_t pixel_mask = 0;
};
Shown256 shown256;

// The visible 16-colour planes as render_update last converted them into
// `picture`.  A tile that was written and then written back (an outline
// erased and drawn again where it was) is marked, yet shows what it showed:
// the next update compares the marked tiles with these and converts and
// names only the tiles that differ.
constexpr int kVisiblePlaneWords = 80 * 480;
struct ShownPlanes {
    const Picture* picture = nullptr;
    uint32_t words[kVisiblePlaneWords];
};
ShownPlanes shown_planes;

void changed() {
    dirty_all = true;
    screen_changed();
}

// Rows row_lo..row_hi and columns col_lo..col_hi of the visible page
// changed (all inside it).  The generation is bumped by the first change
// after a picture was taken; later ones until the next picture find it
// bumped already.
void changed_area(int row_lo, int col_lo, int row_hi, int col_hi) {
    mark_tiles(row_lo, col_lo, row_hi, col_hi);
    if (dirty_first >= dirty_end) {
        dirty_first = row_lo;
        dirty_end = row_hi + 1;
        dirty_col_first = col_lo;
        dirty_col_end = col_hi + 1;
        screen_changed();
        return;
    }
    dirty_first = std::min(dirty_first, row_lo);
    dirty_end = std::max(dirty_end, row_hi + 1);
    dirty_col_first = std::min(dirty_col_first, col_lo);
    dirty_col_end = std::max(dirty_col_end, col_hi + 1);
}

void changed_byte(uint32_t off) {
    const int row = int(off / 80), col = int(off % 80);
    if (row >= 480) return;  // past the visible 38400 bytes
    changed_area(row, col, row, col);
}

// The bytes from row first_row, column first_col to row last_row, column
// last_col and all between them in both directions changed.
void changed_rect(int first_row, int first_col, int last_row, int last_col) {
    if (first_row >= 480) return;  // past the visible 38400 bytes
    changed_area(first_row, first_col, std::min(last_row, 479), last_col);
}

void changed_bytes(uint32_t first, uint32_t last) {
    if (last / 80 == first / 80)
        changed_rect(int(first / 80), int(first % 80), int(last / 80), int(last % 80));
    else
        changed_rect(int(first / 80), 0, int(last / 80), 79);
}

// The plane bytes that a map mask lets a write through, as a mask of the
// word that holds an offset's four planes.
constexpr std::array<uint32_t, 16> kLanes = [] {
    std::array<uint32_t, 16> t{};
    for (int m = 0; m < 16; ++m)
        for (int p = 0; p < 4; ++p)
            if (m & (1 << p)) t[size_t(m)] |= 0xFFu << (8 * p);
    return t;
}();

void load_default_palette() {
    std::memcpy(g.dac, vga::kDefaultPalette, sizeof g.dac);
    changed();
}

// ---- cursor ----------------------------------------------------------------------
// The data area keeps the position as the program set it, rows and columns
// past the screen included; the CRTC's cursor location follows it, and the
// picture shows no cursor where that location lies off the screen.
void store_cursor(int row, int col) {
    uint8_t* b = bda();
    b[0x50] = uint8_t(col);
    b[0x51] = uint8_t(row);
    uint16_t pos = uint16_t((row & 0xFF) * kTextCols + (col & 0xFF));
    g.crtc[0x0E] = uint8_t(pos >> 8);
    g.crtc[0x0F] = uint8_t(pos);
    changed();
}

// The CRTC's first and last cursor lines for a shape that a program sets.
// Programs give shapes for an 8-line cell; the BIOS moves such a shape into
// the 16-line cell: a short one near the bottom keeps its height and ends on
// line 14 (06h/07h becomes 0Dh/0Eh), a taller one reaching the bottom grows
// to line 15, one in the top half stays.  Shapes with a line past 7, with bits
// 5-7 set (bit 5 hides the cursor) or with the first line after the last are
// written as they are.
constexpr int kCellLines = 16;

void scaled_cursor_shape(uint8_t& start, uint8_t& end) {
    if (start > 7 || end > 7 || end < start || end <= 3) return;
    const int bottom = kCellLines - 1;
    if (end - start >= 3) {
        if (start > 2) start = uint8_t(kCellLines / 2);
        end = uint8_t(bottom);
    } else {
        start = uint8_t(bottom - 1 - (end - start));
        end = uint8_t(bottom - 1);
    }
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    uint8_t* b = bda();
    b[0x60] = end;
    b[0x61] = start;
    scaled_cursor_shape(start, end);
    g.crtc[0x0A] = start;
    g.crtc[0x0B] = end;
    changed();
}

// ---- mode set ----------------------------------------------------------------------
void set_mode(uint8_t al) {
    int mode = al & 0x7F;
    bool clear = !(al & 0x80);
    if (mode != 0x03 && mode != 0x12 && mode != 0x13) return;  // not offered by this adapter
    g.mode = mode;
    shown256.picture = nullptr;  // the next picture is converted whole
    windows_withdrawn();
    if (clear) {
        if (mode == 0x03) {
            for (size_t i = 0; i < sizeof g.text; i += 2) {
                g.text[i] = 0x20;
                g.text[i + 1] = 0x07;
            }
        } else if (mode == 0x12) {
            std::memset(g.planes, 0, sizeof g.planes);
        } else {
            std::memset(g.linear, 0, sizeof g.linear);
        }
    }
    // Registers as the BIOS programs them: write mode 0, all planes
    // writable, read map 0, identity attribute palette.
    std::memset(g.seq, 0, sizeof g.seq);
    g.seq[2] = 0x0F;
    g.seq[4] = mode == 0x13 ? 0x0E : 0x06;
    std::memset(g.gc, 0, sizeof g.gc);
    g.gc[8] = 0xFF;
    for (int i = 0; i < 16; ++i) g.attr[i] = uint8_t(i);
    g.pixel_mask = 0xFF;
    g.dac_write = g.dac_read = g.dac_sub = 0;
    load_default_palette();

    uint8_t* b = bda();
    b[0x49] = uint8_t(mode);
    uint16_t cols = mode == 0x13 ? 40 : 80;
    b[0x4A] = uint8_t(cols);
    b[0x4B] = 0;
    uint16_t page = mode == 0x03 ? 0x1000 : 0;
    b[0x4C] = uint8_t(page);
    b[0x4D] = uint8_t(page >> 8);
    b[0x4E] = b[0x4F] = 0;
    std::memset(&b[0x50], 0, 16);
    b[0x62] = 0;
    b[0x63] = 0xD4;
    b[0x64] = 0x03;
    b[0x84] = mode == 0x12 ? 29 : 24;
    b[0x85] = mode == 0x03 ? 16 : (mode == 0x12 ? 16 : 8);
    store_cursor(0, 0);
    set_cursor_shape(0x06, 0x07);
    changed();
}

// ---- retrace -------------------------------------------------------------------------
// The display refreshes at 70 Hz, 449 lines a frame of which 400 are shown;
// the vertical retrace bit is set through the blank that follows them, and
// the display-disabled bit through every line's horizontal blank as well.
constexpr uint64_t kRefreshHz = 70;
constexpr uint64_t kFrameLines = 449;
constexpr uint64_t kShownLines = 400;

uint8_t input_status() {
    // Position in the frame, in 1/(70 * kPitHz) seconds.
    uint64_t phase = (clock() % kPitHz) * kRefreshHz % kPitHz;
    uint64_t line_pos = phase * kFrameLines;           // line number * kPitHz
    uint64_t line = line_pos / kPitHz;
    uint64_t in_line = (line_pos % kPitHz) * 800 / kPitHz;  // dot clocks of 800
    bool vretrace = line >= kShownLines;
    bool hblank = in_line >= 640;
    return uint8_t((vretrace ? 0x08 : 0) | ((vretrace || hblank) ? 0x01 : 0));
}

// ---- ports ------------------------------------------------------------------------------
uint8_t port_read(uint16_t port) {
    switch (port) {
    case 0x3C0: return g.attr_index;
    case 0x3C1: return g.attr_index < sizeof g.attr ? g.attr[g.attr_index] : 0;
    case 0x3C4: return g.seq_index;
    case 0x3C5: return g.seq_index < 8 ? g.seq[g.seq_index] : 0xFF;
    case 0x3C6: return g.pixel_mask;
    case 0x3C7: return g.dac_reading ? 0x03 : 0x00;
    case 0x3C8: return g.dac_write;
    case 0x3C9: {
        uint8_t v = g.dac[g.dac_read][g.dac_sub];
        if (++g.dac_sub == 3) {
            g.dac_sub = 0;
            ++g.dac_read;
        }
        return v;
    }
    case 0x3CC: return g.misc;
    case 0x3CE: return g.gc_index;
    case 0x3CF: return g.gc_index < 9 ? g.gc[g.gc_index] : 0xFF;
    case 0x3D4: return g.crtc_index;
    case 0x3D5: return g.crtc_index < sizeof g.crtc ? g.crtc[g.crtc_index] : 0xFF;
    case 0x3BA:
    case 0x3DA:
        g.attr_flip = false;
        return input_status();
    default: return 0xFF;
    }
}

void port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C0:
        if (!g.attr_flip) {
            g.attr_index = value & 0x1F;
        } else if (g.attr_index < sizeof g.attr) {
            g.attr[g.attr_index] = value;
        }
        g.attr_flip = !g.attr_flip;
        break;
    case 0x3C2: g.misc = value; break;
    case 0x3C4: g.seq_index = value & 0x07; break;
    case 0x3C5: g.seq[g.seq_index & 7] = value; break;
    case 0x3C6: g.pixel_mask = value; changed(); break;
    case 0x3C7:
        g.dac_read = value;
        g.dac_sub = 0;
        g.dac_reading = true;
        break;
    case 0x3C8:
        g.dac_write = value;
        g.dac_sub = 0;
        g.dac_reading = false;
        break;
    case 0x3C9:
        g.dac[g.dac_write][g.dac_sub] = value & 0x3F;
        if (++g.dac_sub == 3) {
            g.dac_sub = 0;
            ++g.dac_write;
        }
        changed();
        break;
    case 0x3CE: g.gc_index = value & 0x0F; break;
    case 0x3CF:
        if (g.gc_index < 9) g.gc[g.gc_index] = value;
        break;
    case 0x3B4:
    case 0x3D4: g.crtc_index = value; break;
    case 0x3B5:
    case 0x3D5:
        if (g.crtc_index < sizeof g.crtc) {
            g.crtc[g.crtc_index] = value;
            changed();
        }
        break;
    default: break;
    }
}

// ---- the video BIOS (int 10h) -----------------------------------------------------------
int text_offset(int row, int col) { return (row * kTextCols + col) * 2; }

void write_char_attr(uint8_t ch, uint8_t attribute, int count, bool keep_attr) {
    int row, col;
    vga::cursor(row, col);
    int off = text_offset(row, col);
    for (int i = 0; i < count && off < kTextRows * kTextCols * 2; ++i, off += 2) {
        g.text[off] = ch;
        if (!keep_attr) g.text[off + 1] = attribute;
    }
    changed();
}

void int10(REGS& r, SREGS& s) {
    switch (r.h.ah) {
    case 0x00: set_mode(r.h.al); break;
    case 0x01: set_cursor_shape(r.h.ch, r.h.cl); break;
    case 0x02: store_cursor(r.h.dh, r.h.dl); break;
    case 0x03:
        r.h.dh = bda()[0x51];
        r.h.dl = bda()[0x50];
        r.h.ch = bda()[0x61];
        r.h.cl = bda()[0x60];
        break;
    case 0x05: break;  // one display page is all there is
    case 0x06:
    case 0x07: {
        int top = r.h.ch, left = r.h.cl, bottom = r.h.dh, right = r.h.dl;
        if (r.h.ah == 0x06) {
            vga::scroll_up(r.h.al, r.h.bh, top, left, bottom, right);
        } else {
            // Scroll down: move rows towards the bottom.
            bottom = std::min(bottom, kTextRows - 1);
            right = std::min(right, kTextCols - 1);
            if (top > bottom || left > right) break;
            int lines = r.h.al;
            int height = bottom - top + 1;
            if (lines == 0 || lines > height) lines = height;
            for (int y = bottom; y >= top; --y)
                for (int x = left; x <= right; ++x) {
                    int d = text_offset(y, x);
                    if (y - lines >= top) {
                        int src = text_offset(y - lines, x);
                        g.text[d] = g.text[src];
                        g.text[d + 1] = g.text[src + 1];
                    } else {
                        g.text[d] = 0x20;
                        g.text[d + 1] = r.h.bh;
                    }
                }
            changed();
        }
        break;
    }
    case 0x08: {
        int row, col;
        vga::cursor(row, col);
        int off = text_offset(row, col);
        r.h.al = g.text[off];
        r.h.ah = g.text[off + 1];
        break;
    }
    case 0x09: write_char_attr(r.h.al, r.h.bl, r.x.cx, false); break;
    case 0x0A: write_char_attr(r.h.al, 0, r.x.cx, true); break;
    case 0x0E:
        if (g.mode == 0x03) {
            int row, col;
            vga::cursor(row, col);
            uint8_t keep = g.text[text_offset(row, col) + 1];
            vga::teletype(r.h.al, keep);
        }
        break;
    case 0x0F:
        r.h.al = uint8_t(g.mode);
        r.h.ah = bda()[0x4A];
        r.h.bh = 0;
        break;
    case 0x10:
        switch (r.h.al) {
        case 0x00:
            if (r.h.bl < 16) g.attr[r.h.bl] = r.h.bh;
            break;
        case 0x10:
            g.dac[r.h.bl][0] = r.h.dh & 0x3F;
            g.dac[r.h.bl][1] = r.h.ch & 0x3F;
            g.dac[r.h.bl][2] = r.h.cl & 0x3F;
            changed();
            break;
        case 0x12: {
            const uint8_t* src = static_cast<const uint8_t*>(s.buf);
            if (!src) break;
            for (unsigned i = 0; i < r.x.cx && r.x.bx + i < 256; ++i)
                for (int c = 0; c < 3; ++c) g.dac[r.x.bx + i][c] = src[i * 3 + c] & 0x3F;
            changed();
            break;
        }
        case 0x15:
            r.h.dh = g.dac[r.h.bl][0];
            r.h.ch = g.dac[r.h.bl][1];
            r.h.cl = g.dac[r.h.bl][2];
            break;
        case 0x17: {
            uint8_t* dst = static_cast<uint8_t*>(s.buf);
            if (!dst) break;
            for (unsigned i = 0; i < r.x.cx && r.x.bx + i < 256; ++i)
                for (int c = 0; c < 3; ++c) dst[i * 3 + c] = g.dac[r.x.bx + i][c];
            break;
        }
        default: break;
        }
        break;
    case 0x1A:
        if (r.h.al == 0x00) {  // display combination: VGA with colour display
            r.h.al = 0x1A;
            r.h.bl = 0x08;
            r.h.bh = 0x00;
        }
        break;
    default: break;
    }
}

void vga_reset(const Config&) {
    std::memset(g.mono, 0, sizeof g.mono);
    for (size_t i = 0; i < sizeof g.mono; i += 2) {
        g.mono[i] = 0x20;
        g.mono[i + 1] = 0x07;
    }
    std::memcpy(mono_seen.cells, g.mono, kMonoBytes);
    mono_seen.generation = 0;
    mono_seen.touched = false;
    std::memset(g.crtc, 0, sizeof g.crtc);
    g.seq_index = g.gc_index = g.crtc_index = 0;
    g.attr_flip = false;
    g.misc = 0x67;
    g.dac_reading = false;
    map_ports(0x3B4, 0x3B5, port_read, port_write);
    map_ports(0x3BA, 0x3BA, port_read, port_write);
    map_ports(0x3C0, 0x3CF, port_read, port_write);
    map_ports(0x3D4, 0x3D5, port_read, port_write);
    map_ports(0x3DA, 0x3DA, port_read, port_write);
    map_service(0x10, int10);
    // Equipment word: 80-column colour display (bits 4-5 = 10b).
    bda()[0x10] = uint8_t((bda()[0x10] & 0xCF) | 0x20);
    set_mode(0x03);
}

uint32_t to_rgb(const uint8_t c[3]) {
    auto e = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    return (e(c[0]) << 16) | (e(c[1]) << 8) | e(c[2]);
}

}  // namespace

const Device kVga = {"vga", vga_reset, nullptr, nullptr};

// ---- memory -------------------------------------------------------------------------------
namespace vga {

uint8_t read_byte(uint32_t linear) {
    if (linear < 0xB0000) {
        uint32_t off = linear - 0xA0000;
        if (g.mode == 0x13) return g.linear[off];
        if (g.mode == 0x12) return uint8_t(g.planes[off] >> (8 * (g.gc[4] & 3)));
        return 0xFF;
    }
    if (linear < 0xB8000) return g.mono[linear - 0xB0000];
    return g.text[linear - 0xB8000];
}

namespace {

// The 16-colour planes at `off`: `n` bytes through the map mask (`keep`, the
// plane bytes it lets through).  Widens [first, last] (byte columns of one
// row, first > last for none yet) to the columns that changed; true when
// anything did.
inline bool planes_run(uint32_t off, const uint8_t* src, uint32_t n, uint32_t keep, int& first, int& last) {
    uint32_t* planes = g.planes + off;
    int64_t lo = -1, hi = -1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t old_word = planes[i];
        const uint32_t new_word = (old_word & ~keep) | (src[i] * 0x01010101u & keep);
        if (new_word == old_word) continue;
        planes[i] = new_word;
        if (lo < 0) lo = i;
        hi = i;
    }
    if (lo < 0) return false;
    const int col = int(off % 80);
    first = std::min(first, col + int(lo));
    last = std::max(last, col + int(hi));
    return true;
}

}  // namespace

void write_run(uint32_t linear, const uint8_t* src, uint32_t n) {
    if (g.mode != 0x12 || linear < 0xA0000 || linear + n > 0xB0000) {
        for (uint32_t i = 0; i < n; ++i) write_byte(linear + i, src[i]);
        return;
    }
    const uint32_t off = linear - 0xA0000;
    int first = 80, last = -1;
    if (!planes_run(off, src, n, kLanes[g.seq[2] & 0x0F], first, last)) return;
    if (off / 80 == (off + n - 1) / 80) {
        changed_rect(int(off / 80), first, int(off / 80), last);
    } else {
        changed_bytes(off, off + n - 1);  // over more than one row: every column between
    }
}

void write_rect(uint32_t linear, uint32_t stride, const uint8_t* src, uint32_t src_stride, uint32_t width,
                uint32_t rows) {
    if (g.mode != 0x12 || stride != 80 || width > 80) {
        for (uint32_t r = 0; r < rows; ++r) write_run(linear + r * stride, src + size_t(r) * src_stride, width);
        return;
    }
    // Rows of the screen: the columns and rows that changed, noted once.
    const uint32_t keep = kLanes[g.seq[2] & 0x0F];
    const uint32_t top = linear - 0xA0000;
    int first = 80, last = -1, first_row = -1, last_row = -1;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t off = top + r * 80;
        if (off % 80 + width > 80) {
            // A row that runs on into the next: as a run of its own.
            write_run(0xA0000 + off, src + size_t(r) * src_stride, width);
            continue;
        }
        if (planes_run(off, src + size_t(r) * src_stride, width, keep, first, last)) {
            if (first_row < 0) first_row = int(off / 80);
            last_row = int(off / 80);
        }
    }
    if (first_row < 0) return;
    changed_rect(first_row, first, last_row, last);
}

void (*port_writer())(uint16_t, uint8_t) { return port_write; }

bool masked_done(const MaskedWrite& w) { return w.r >= w.rows || w.width == 0; }

namespace {

// The byte-by-byte walk of a masked rectangle: every port write and byte
// write an item, each checked against the budget, stopping where the next
// item would reach it.  With `row_end` it stops after the last byte of a
// row, which leaves the walk at the start of the next one.
uint64_t masked_items(MaskedWrite& w, uint64_t budget, uint64_t port_cost, uint64_t byte_cost, bool row_end) {
    // The walk's state in locals (the byte stores below could otherwise
    // alias it), written back where it stops.
    uint16_t r = w.r, c = w.c;
    bool first = w.first, mask_set = w.mask_set;
    uint8_t last = w.last;
    int ports_done = w.ports_done;
    uint32_t keep = kLanes[g.seq[2] & 0x0F];
    const uint8_t* const src = w.src;
    const uint8_t* const masks = w.masks;
    const uint16_t width = w.width, rows = w.rows, stride = w.stride;
    uint64_t spent = 0;
    // The rectangle of bytes that changed, noted once at the end.
    int first_col = 80, last_col = -1, first_row = 480, last_row = -1;
    for (; r < rows; ++r, c = 0) {
        const size_t at = size_t(r) * stride;
        const uint32_t row_off = uint32_t(w.off) + uint32_t(at);
        for (; c < width; ++c) {
            if (!mask_set) {
                const uint8_t mask = masks[at + c];
                if (first || mask != last) {
                    // outportb(3C4h, 2) and outportb(3C5h, mask).
                    if (ports_done == 0) {
                        if (spent + port_cost > budget) goto out;
                        spent += port_cost;
                        g.seq_index = 2;
                        ports_done = 1;
                    }
                    if (spent + port_cost > budget) goto out;
                    spent += port_cost;
                    g.seq[g.seq_index & 7] = mask;
                    keep = kLanes[g.seq[2] & 0x0F];
                    ports_done = 0;
                    last = mask;
                    first = false;
                }
            }
            if (spent + byte_cost > budget) {
                mask_set = true;
                goto out;
            }
            spent += byte_cost;
            mask_set = false;
            const uint32_t off = (row_off + c) & 0xFFFF;
            const uint32_t old_word = g.planes[off];
            const uint32_t new_word = (old_word & ~keep) | (src[at + c] * 0x01010101u & keep);
            if (new_word != old_word) {
                g.planes[off] = new_word;
                const int row = int(off / 80), col = int(off - uint32_t(row) * 80);
                if (row < 480) {
                    first_row = std::min(first_row, row);
                    last_row = std::max(last_row, row);
                    first_col = std::min(first_col, col);
                    last_col = std::max(last_col, col);
                }
            }
        }
        if (row_end) {
            ++r;
            c = 0;
            break;
        }
    }
out:
    w.r = r;
    w.c = c;
    w.first = first;
    w.mask_set = mask_set;
    w.last = last;
    w.ports_done = ports_done;
    if (last_row >= 0) changed_rect(first_row, first_col, last_row, last_col);
    return spent;
}

// Whether a masked rectangle lies in whole rows of the visible page, 80
// bytes a row in the source and on the screen.
bool masked_on_page(const MaskedWrite& w) {
    const uint32_t width = w.width, rows = w.rows, off = w.off;
    return w.stride == 80 && width != 0 && rows != 0 && off + (rows - 1) * 80 + width <= 480u * 80u &&
           off % 80 + width <= 80;
}

// The mask last set by a masked walk, and the time's share of its changes.
struct MaskState {
    int last;       // the mask set last, or -1 (no byte has it) before the first
    uint32_t keep;  // the lanes that the map mask lets through
    uint32_t sets = 0;
};

// One byte of a masked write: the map mask set where it changes, the byte
// written without a branch on whether it changes (which cannot be foreseen:
// a word that stays is stored back as it was).  Returns whether it changed.
inline bool masked_byte(uint32_t* p, uint8_t value, uint8_t mask, MaskState& ms) {
    if (mask != ms.last) {
        ms.last = mask;
        ms.keep = kLanes[mask & 0x0F];
        ++ms.sets;
    }
    const uint32_t old_word = *p;
    const uint32_t flip = (old_word ^ value * 0x01010101u) & ms.keep;
    *p = old_word ^ flip;
    return flip != 0;
}


// The rows of a masked write, by their width: one byte (a dot, a steep
// line: the most common), two, up to 64 and more.  Each writes `width`
// bytes from p, s and m and answers whether any changed and, if so, the
// first and last that did, without a branch on it (which cannot be foreseen).
enum class RowKind { one, two, narrow, wide };

template <RowKind Kind>
inline bool masked_row(uint32_t* p, const uint8_t* s, const uint8_t* m, uint32_t width, MaskState& ms,
                       int& first_col, int& last_col) {
    if (Kind == RowKind::one) {
        first_col = last_col = 0;
        return masked_byte(p, s[0], m[0], ms);
    }
    if (Kind == RowKind::two) {
        const bool a = masked_byte(p, s[0], m[0], ms);
        const bool b = masked_byte(p + 1, s[1], m[1], ms);
        first_col = a ? 0 : 1;
        last_col = b ? 1 : 0;
        return a || b;
    }
    // The changes a bit a column (64 to 79 in the second word).
    uint64_t low = 0, high = 0, column = 1;
    const uint32_t low_width = Kind == RowKind::narrow ? width : 64;
    for (uint32_t i = 0; i < low_width; ++i, column <<= 1)
        low |= column & -uint64_t(masked_byte(p + i, s[i], m[i], ms));
    if (Kind == RowKind::narrow) {
        first_col = __builtin_ctzll(low | 1ull << 63);
        last_col = 63 - __builtin_clzll(low | 1);
        return low != 0;
    }
    for (uint32_t i = 64; i < width; ++i)
        high |= uint64_t(masked_byte(p + i, s[i], m[i], ms)) << (i - 64);
    first_col = low ? __builtin_ctzll(low) : 64 + __builtin_ctzll(high | 1ull << 63);
    last_col = high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(low | 1);
    return (low | high) != 0;
}

// Rows r0 to end - 1 of a masked rectangle on the visible page, with no
// budget check (Checked false), or up to the first row whose time does not
// fit in `budget`: judged first as if the mask changed at every byte, and
// only near the budget's end from the row's own changes.  Sets the map mask
// as the walk would, notes the rectangle of the bytes that changed and
// returns the row it stopped at; `spent` gets the time.
template <RowKind Kind, bool Checked>
int masked_rect_of(uint32_t off, const uint8_t* src, const uint8_t* masks, uint32_t width, int r0, int end,
                   MaskState& ms, uint64_t budget, uint64_t port_cost, uint64_t byte_cost, uint64_t& spent) {
    const uint64_t set_cost = 2 * port_cost, row_bytes = width * byte_cost;
    const uint64_t row_worst = row_bytes + width * set_cost;
    int lo = int(width), hi = -1, row_lo = end, row_hi = -1;
    const uint32_t sets_before = ms.sets;
    uint64_t t = 0;  // by the rows before this one
    int r = r0;
    const uint8_t* m = masks + r * 80;
    const uint8_t* s = src + r * 80;
    uint32_t* p = g.planes + off + r * 80;
    for (; r < end; ++r, m += 80, s += 80, p += 80) {
        if (Checked && t + (ms.sets - sets_before) * set_cost + row_worst > budget) {
            uint64_t cost = t + (ms.sets - sets_before) * set_cost + row_bytes;
            int prev = ms.last;
            for (uint32_t i = 0; i < width; ++i) {
                cost += m[i] != prev ? set_cost : 0;
                prev = m[i];
            }
            if (cost > budget) break;
        }
        int first_col, last_col;
        const bool changed = masked_row<Kind>(p, s, m, width, ms, first_col, last_col);
        lo = changed && first_col < lo ? first_col : lo;
        hi = changed && last_col > hi ? last_col : hi;
        row_lo = changed && r < row_lo ? r : row_lo;
        row_hi = changed ? r : row_hi;
        t += row_bytes;
    }
    if (ms.sets != sets_before) {
        // outportb(3C4h, 2) and outportb(3C5h, mask), the last of them.
        g.seq_index = 2;
        g.seq[2] = uint8_t(ms.last);
    }
    if (row_hi >= 0) changed_area(int(off / 80) + row_lo, int(off % 80) + lo, int(off / 80) + row_hi, int(off % 80) + hi);
    spent = t + (ms.sets - sets_before) * set_cost;
    return r;
}

template <bool Checked>
int masked_rect(uint32_t off, const uint8_t* src, const uint8_t* masks, uint32_t width, int r0, int end,
                MaskState& ms, uint64_t budget, uint64_t port_cost, uint64_t byte_cost, uint64_t& spent) {
    if (width == 1)
        return masked_rect_of<RowKind::one, Checked>(off, src, masks, width, r0, end, ms, budget, port_cost, byte_cost,
                                                     spent);
    if (width == 2)
        return masked_rect_of<RowKind::two, Checked>(off, src, masks, width, r0, end, ms, budget, port_cost, byte_cost,
                                                     spent);
    if (width <= 64)
        return masked_rect_of<RowKind::narrow, Checked>(off, src, masks, width, r0, end, ms, budget, port_cost,
                                                        byte_cost, spent);
    return masked_rect_of<RowKind::wide, Checked>(off, src, masks, width, r0, end, ms, budget, port_cost, byte_cost,
                                                  spent);
}

// The walk over such a rectangle whole rows at a time, from the start of row
// w.r, for as long as the next row's time fits in the budget.  Returns the
// time spent.
uint64_t masked_rows(MaskedWrite& w, uint64_t budget, uint64_t port_cost, uint64_t byte_cost) {
    MaskState ms{w.first ? -1 : w.last, kLanes[g.seq[2] & 0x0F]};
    uint64_t spent;
    w.r = uint16_t(masked_rect<true>(w.off, w.src, w.masks, w.width, w.r, w.rows, ms, budget, port_cost, byte_cost, spent));
    if (ms.sets != 0) {
        w.first = false;
        w.last = uint8_t(ms.last);
    }
    return spent;
}

}  // namespace

uint64_t write_masked_whole(uint16_t off, uint16_t stride, const uint8_t* src, const uint8_t* masks, uint16_t width,
                            uint16_t rows, uint64_t budget, uint64_t port_cost, uint64_t byte_cost) {
    if (g.mode != 0x12) return 0;
    const MaskedWrite w{off, stride, src, masks, width, rows};
    if (!masked_on_page(w) || uint64_t(width) * rows * (byte_cost + 2 * port_cost) > budget) return 0;
    MaskState ms{-1, kLanes[g.seq[2] & 0x0F]};
    uint64_t spent;
    masked_rect<false>(off, src, masks, width, 0, rows, ms, budget, port_cost, byte_cost, spent);
    return spent;
}

uint64_t write_masked(MaskedWrite& w, uint64_t budget, uint64_t port_cost, uint64_t byte_cost) {
    if (!masked_on_page(w)) return masked_items(w, budget, port_cost, byte_cost, false);
    // Whole rows that fit go the short way; the row that might reach the
    // budget, or one that a walk stopped half-way through, goes byte by byte
    // to its end (or to the settle, where this returns).
    uint64_t spent = 0;
    for (;;) {
        if (w.c == 0 && !w.mask_set && w.ports_done == 0) {
            spent += masked_rows(w, budget - spent, port_cost, byte_cost);
            if (w.r >= w.rows) break;
        }
        const uint16_t r = w.r;
        spent += masked_items(w, budget - spent, port_cost, byte_cost, true);
        if (w.r == r || w.r >= w.rows) break;  // the budget ended inside the row, or all is done
    }
    return spent;
}

void write_byte(uint32_t linear, uint8_t value) {
    // Only a byte that really changes on a visible page counts as a change
    // of the screen: redrawing what is there already costs the host nothing.
    bool differs = false;
    if (linear < 0xB0000) {
        uint32_t off = linear - 0xA0000;
        if (g.mode == 0x13) {
            differs = g.linear[off] != value;
            g.linear[off] = value;
        } else if (g.mode == 0x12) {
            const uint32_t keep = kLanes[g.seq[2] & 0x0F];
            const uint32_t old_word = g.planes[off];
            const uint32_t new_word = (old_word & ~keep) | (value * 0x01010101u & keep);
            if (new_word == old_word) return;
            g.planes[off] = new_word;
            changed_byte(off);
            return;
        }
    } else if (linear < 0xB8000) {
        g.mono[linear - 0xB0000] = value;  // on the second monitor only
        mono_seen.touched = true;
    } else {
        differs = g.text[linear - 0xB8000] != value;
        g.text[linear - 0xB8000] = value;
    }
    if (differs) changed();
}

uint8_t* window(uint16_t segment) {
    switch (segment) {
    case 0xA000: return g.mode == 0x13 ? g.linear : nullptr;
    case 0xB800: return g.text;
    case 0xB000:
        mono_seen.touched = true;
        return g.mono;
    default: return nullptr;
    }
}

void cursor(int& row, int& col) {
    col = bda()[0x50];
    row = bda()[0x51];
    if (col >= kTextCols) col = kTextCols - 1;
    if (row >= kTextRows) row = kTextRows - 1;
}

void scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, kTextRows - 1);
    right = std::min(right, kTextCols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            int d = text_offset(y, x);
            if (y + lines <= bottom) {
                int src = text_offset(y + lines, x);
                g.text[d] = g.text[src];
                g.text[d + 1] = g.text[src + 1];
            } else {
                g.text[d] = 0x20;
                g.text[d + 1] = attribute;
            }
        }
    changed();
}

void teletype(uint8_t ch, uint8_t attribute) {
    int row, col;
    cursor(row, col);
    switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case '\b':
        if (col > 0) --col;
        break;
    case 0x07: break;  // the bell makes no mark
    case '\t':
        do {
            teletype(' ', attribute);
            cursor(row, col);
        } while (col % 8 != 0);
        return;
    default: {
        int off = text_offset(row, col);
        g.text[off] = ch;
        g.text[off + 1] = attribute;
        if (++col == kTextCols) {
            col = 0;
            ++row;
        }
        break;
    }
    }
    if (row >= kTextRows) {
        scroll_up(1, attribute, 0, 0, kTextRows - 1, kTextCols - 1);
        row = kTextRows - 1;
    }
    store_cursor(row, col);
}

void clear_text(uint8_t attribute) {
    for (int i = 0; i < kTextRows * kTextCols * 2; i += 2) {
        g.text[i] = 0x20;
        g.text[i + 1] = attribute;
    }
    store_cursor(0, 0);
}

}  // namespace vga

uint8_t screen_index(int x, int y) {
    if (g.mode != 0x13 || x < 0 || y < 0 || x >= 320 || y >= 200) return 0;
    return g.linear[y * 320 + x];
}

// ---- the picture ----------------------------------------------------------------------------
int video_mode() { return g.mode; }

namespace {

void palette_rgb(uint32_t pal[256]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3] = {g.dac[i][0], g.dac[i][1], g.dac[i][2]};
        pal[i] = to_rgb(c);
    }
}

// Rows [first, end), byte columns [col, col_end) of the 16-colour picture.
// Each plane byte spreads to eight one-bit lanes of a 64-bit word, leftmost
// pixel in the lowest byte; the four planes OR'ed together give eight colour
// numbers at once.
void planar_rows(Picture& out, const uint32_t pal[256], int first, int end, int col = 0, int col_end = 80) {
    static const auto spread = [] {
        std::array<uint64_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                if (v & (0x80 >> bit)) t[v] |= uint64_t(1) << (8 * bit);
        return t;
    }();
    uint32_t colour[16];
    for (int c = 0; c < 16; ++c) colour[c] = pal[(g.attr[c] & g.pixel_mask) & 0xFF];
    for (int row = first; row < end; ++row) {
        uint32_t* px = out.rgb.data() + size_t(row) * 640 + size_t(col) * 8;
        for (int off = row * 80 + col; off < row * 80 + col_end; ++off, px += 8) {
            const uint32_t w = g.planes[off];
            uint64_t lanes = spread[w & 0xFF] | spread[(w >> 8) & 0xFF] << 1 | spread[(w >> 16) & 0xFF] << 2 |
                             spread[w >> 24] << 3;
            for (int bit = 0; bit < 8; ++bit) px[bit] = colour[(lanes >> (8 * bit)) & 0x0F];
        }
    }
}

}  // namespace


void keep_shown256(const Picture& picture, const uint32_t pal[256]) {
    shown256.picture = &picture;
    std::memcpy(shown256.pixels, g.linear, sizeof shown256.pixels);
    std::memcpy(shown256.pal, pal, sizeof shown256.pal);
    shown256.pixel_mask = g.pixel_mask;
}

// The rectangle of 256-colour pixels that differ from the ones shown, or
// one of no size.
Rect differs256() {
    constexpr int kW = 320, kH = 200;
    int top = 0, bottom = kH - 1;
    while (top < kH && std::memcmp(g.linear + top * kW, shown256.pixels + top * kW, kW) == 0) ++top;
    if (top == kH) return Rect{};
    while (std::memcmp(g.linear + bottom * kW, shown256.pixels + bottom * kW, kW) == 0) --bottom;
    int left = kW, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* a = g.linear + y * kW;
        const uint8_t* b = shown256.pixels + y * kW;
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        left = std::min(left, x);
        int e = kW - 1;
        while (e > right && a[e] == b[e]) --e;
        right = std::max(right, e);
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

namespace {

// The runs of changed tiles, band by band, as rectangles of pixels; a run
// that continues one of the band above with the same columns makes it
// taller.  Gaps of a tile or two are taken along (converting 16 pixels
// costs less than another rectangle).  More than `most` rectangles: false.
bool tile_parts(std::vector<Rect>& parts, size_t most) {
    parts.clear();
    std::vector<size_t> open, next;  // the rectangles that reach the band's top, and its bottom
    for (int b = 0; b < kBands; ++b) {
        next.clear();
        auto set = [b](int col) { return ((dirty_tiles[b][col >> 6] >> (col & 63)) & 1) != 0; };
        for (int col = 0; col < 80;) {
            if (!set(col)) {
                ++col;
                continue;
            }
            int end = col + 1;
            for (;;) {
                while (end < 80 && set(end)) ++end;
                if (end + 1 < 80 && set(end + 1)) {
                    end += 1;
                } else if (end + 2 < 80 && set(end + 2)) {
                    end += 2;
                } else {
                    break;
                }
            }
            const Rect r{col * 8, b * kTileRows, (end - col) * 8, kTileRows};
            size_t at = SIZE_MAX;
            for (size_t i : open)
                if (parts[i].x == r.x && parts[i].w == r.w) at = i;
            if (at != SIZE_MAX) {
                parts[at].h += kTileRows;
            } else {
                if (parts.size() >= most) return false;
                at = parts.size();
                parts.push_back(r);
            }
            next.push_back(at);
            col = end;
        }
        open.swap(next);
    }
    return true;
}

}  // namespace

// Drops the marked tiles whose planes are what `picture` was converted from
// (see ShownPlanes) and takes the others into the record.  Without a record
// for `picture` every marked tile counts.
void drop_unchanged_tiles(const Picture& picture) {
    if (shown_planes.picture != &picture) {
        shown_planes.picture = nullptr;
        return;
    }
    for (int b = 0; b < kBands; ++b)
        for (int half = 0; half < 2; ++half) {
            uint64_t bits = dirty_tiles[b][half];
            while (bits) {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                const int col = half * 64 + bit;
                bool same = true;
                for (int r = 0; r < kTileRows; ++r) {
                    const int off = (b * kTileRows + r) * 80 + col;
                    if (g.planes[off] != shown_planes.words[off]) {
                        shown_planes.words[off] = g.planes[off];
                        same = false;
                    }
                }
                if (same) dirty_tiles[b][half] &= ~(uint64_t(1) << bit);
            }
        }
}

// The record of what `picture` was converted from: all of the visible planes.
void keep_shown_planes(const Picture& picture) {
    shown_planes.picture = &picture;
    std::memcpy(shown_planes.words, g.planes, sizeof shown_planes.words);
}

// The 16-colour picture brought up to date through the tiles that changed,
// which `parts` lists (at most `most` rectangles, else the one around them
// all); their rectangle in `changed`.  The marks are used up.  False when
// no tile shows anything new.
bool update_planar(Picture& picture, std::vector<Rect>& parts, size_t most, Rect& changed) {
    drop_unchanged_tiles(picture);
    changed = Rect{dirty_col_first * 8, dirty_first, (dirty_col_end - dirty_col_first) * 8, dirty_end - dirty_first};
    if (!tile_parts(parts, most)) parts.assign(1, changed);
    std::memset(dirty_tiles, 0, sizeof dirty_tiles);
    dirty_first = dirty_end = 0;
    if (parts.empty()) {
        changed = Rect{};
        return false;
    }
    uint32_t pal[256];
    palette_rgb(pal);
    for (const Rect& r : parts) planar_rows(picture, pal, r.y, r.y + r.h, r.x / 8, (r.x + r.w) / 8);
    return true;
}

bool planar_updatable(const Picture& picture) {
    return g.mode == 0x12 && !dirty_all && picture.width == 640 && picture.height == 480 &&
           picture.rgb.size() == size_t(640) * 480;
}

bool render_update(Picture& picture, std::vector<Rect>& parts) {
    Rect changed;
    if (!planar_updatable(picture)) {
        const bool fresh = render_update(picture, changed);
        parts.assign(fresh ? 1 : 0, changed);
        return fresh;
    }
    parts.clear();
    if (dirty_first >= dirty_end) return false;
    return update_planar(picture, parts, 64, changed);
}

bool render_update(Picture& picture, Rect& changed) {
    changed = Rect{};
    if (planar_updatable(picture)) {
        if (dirty_first >= dirty_end) return false;
        static std::vector<Rect> parts;
        return update_planar(picture, parts, SIZE_MAX, changed);
    } else if (g.mode == 0x13) {
        uint32_t pal[256];
        palette_rgb(pal);
        if (shown256.picture == &picture && picture.width == 320 && picture.height == 200 &&
            picture.rgb.size() == size_t(320) * 200 && g.pixel_mask == shown256.pixel_mask &&
            std::memcmp(pal, shown256.pal, sizeof pal) == 0) {
            changed = differs256();
            dirty_all = false;
            if (changed.w == 0) return false;
            for (int y = changed.y; y < changed.y + changed.h; ++y) {
                const size_t at = size_t(y) * 320 + size_t(changed.x);
                for (size_t i = at; i < at + size_t(changed.w); ++i)
                    picture.rgb[i] = pal[g.linear[i] & g.pixel_mask];
                std::memcpy(shown256.pixels + at, g.linear + at, size_t(changed.w));
            }
            return true;
        }
        render(picture);
        keep_shown256(picture, pal);
        changed = Rect{0, 0, picture.width, picture.height};
    } else {
        render(picture);
        if (g.mode == 0x12) keep_shown_planes(picture);
        changed = Rect{0, 0, picture.width, picture.height};
    }
    dirty_all = false;
    dirty_first = dirty_end = 0;
    std::memset(dirty_tiles, 0, sizeof dirty_tiles);
    return true;
}

void render(Picture& out) {
    uint32_t pal[256];
    palette_rgb(pal);
    if (g.mode == 0x12) {
        out.width = 640;
        out.height = 480;
        out.rgb.resize(size_t(640) * 480);
        planar_rows(out, pal, 0, 480);
        return;
    }
    if (g.mode == 0x13) {
        out.width = 320;
        out.height = 200;
        out.rgb.resize(size_t(320) * 200);
        for (int i = 0; i < 320 * 200; ++i) out.rgb[i] = pal[g.linear[i] & g.pixel_mask];
        return;
    }
    out.width = 640;
    out.height = 400;
    out.rgb.resize(size_t(640) * 400);
    // The cursor sits at the CRTC's cursor location, when that is on the
    // screen.
    const int location = g.crtc[0x0E] << 8 | g.crtc[0x0F];
    const int cur_row = location / kTextCols, cur_col = location % kTextCols;
    uint8_t cstart = g.crtc[0x0A], cend = g.crtc[0x0B] & 0x1F;
    bool cursor_on = !(cstart & 0x20) && (cstart & 0x1F) <= cend && location < kTextRows * kTextCols;
    for (int row = 0; row < kTextRows; ++row)
        for (int col = 0; col < kTextCols; ++col) {
            int off = text_offset(row, col);
            uint8_t ch = g.text[off], a = g.text[off + 1];
            // Blinking is off: bit 7 gives the background its intensity,
            // so both colours come from the 16.
            uint32_t fg = pal[g.attr[a & 0x0F] & g.pixel_mask];
            uint32_t bg = pal[g.attr[a >> 4] & g.pixel_mask];
            const uint8_t* gl = vga::glyph(ch);
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = gl[y];
                if (cursor_on && row == cur_row && col == cur_col && y >= (cstart & 0x1F) &&
                    y <= cend)
                    bits = 0xFF;
                uint32_t* px = &out.rgb[size_t(row * 16 + y) * 640 + col * 8];
                for (int x = 0; x < 8; ++x) px[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
}

uint64_t mono_generation() {
    if (mono_seen.touched && std::memcmp(mono_seen.cells, g.mono, kMonoBytes) != 0) {
        std::memcpy(mono_seen.cells, g.mono, kMonoBytes);
        ++mono_seen.generation;
    }
    return mono_seen.generation;
}

void render_mono(Picture& out) {
    // The monitor's two greens; black cells stay black.
    constexpr uint32_t kGreen = 0x00AA00, kBright = 0x55FF55, kBlack = 0;
    out.width = 640;
    out.height = 400;
    out.rgb.resize(size_t(640) * 400);
    for (int row = 0; row < kTextRows; ++row)
        for (int col = 0; col < kTextCols; ++col) {
            const size_t off = size_t(row * kTextCols + col) * 2;
            const uint8_t ch = g.mono[off], a = g.mono[off + 1];
            // Foreground 0 with background 0 is blank, background 7 with
            // foreground 0 is reverse video, foreground 1 is underlined;
            // bit 3 brightens the foreground, bit 7 (blinking is off) the
            // reverse background.
            uint32_t fg = (a & 0x08) ? kBright : kGreen, bg = kBlack;
            bool blank = false, underline = false;
            if ((a & 0x77) == 0x70) {
                fg = kBlack;
                bg = (a & 0x80) ? kBright : kGreen;
            } else if ((a & 0x77) == 0x00) {
                blank = true;
            } else if ((a & 0x07) == 0x01) {
                underline = true;
            }
            const uint8_t* gl = vga::glyph(ch);
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = blank ? 0 : gl[y];
                if (underline && y == 14) bits = 0xFF;
                uint32_t* px = &out.rgb[size_t(row * 16 + y) * 640 + size_t(col) * 8];
                for (int x = 0; x < 8; ++x) px[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
}

}  // namespace pc

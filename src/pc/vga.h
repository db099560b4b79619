// Inside the PC model: the VGA adapter's memory and text services, for the
// machine core (memory dispatch) and the DOS console.
#pragma once

#include <cstdint>

namespace pc::vga {

extern const uint8_t kDefaultPalette[256][3];
// 8 x 16 glyphs of the text mode, one byte a row, leftmost pixel in bit 7.
const uint8_t* glyph(uint8_t code);

// CPU access to the adapter's address range A0000h..BFFFFh.
uint8_t read_byte(uint32_t linear);
void write_byte(uint32_t linear, uint8_t value);
// `n` bytes at linear, linear + 1, ... inside A0000h..AFFFFh: the same as
// that many write_byte calls.
void write_run(uint32_t linear, const uint8_t* src, uint32_t n);
// `rows` runs of `width` bytes, `stride` apart from `linear` (inside
// A0000h..AFFFFh), from rows `src_stride` apart: the same as write_run for
// each row in turn.
void write_rect(uint32_t linear, uint32_t stride, const uint8_t* src, uint32_t src_stride, uint32_t width,
                uint32_t rows);

// A rectangle of the 16-colour planes written byte by byte through per-byte
// map masks (see pokeb_masked in dos.h), in pieces: write_masked goes on from
// where the last piece stopped while the machine time the items cost (a map
// mask set is `port_cost` twice, a byte `byte_cost`) fits in `budget`, and
// answers the time spent.  It stops before the item that does not fit, which
// the caller then makes itself through the PC call (a port write or a byte
// write), moving the walk past it.
struct MaskedWrite {
    uint16_t off, stride;
    const uint8_t* src;
    const uint8_t* masks;
    uint16_t width, rows;
    uint16_t r = 0, c = 0;
    bool first = true;      // no mask set yet
    bool mask_set = false;  // the map mask of the byte at r, c is set
    uint8_t last = 0;       // the mask set last
    int ports_done = 0;     // of the two port writes of a mask set
};
uint64_t write_masked(MaskedWrite& w, uint64_t budget, uint64_t port_cost, uint64_t byte_cost);
// The whole of such a rectangle at once, from its start, when the adapter is
// in the 16-colour mode, the rectangle lies in whole rows of the visible page
// (80 bytes a row in the source and on the screen) and its time would fit in
// `budget` even with a mask change at every byte: the same bytes, mask and
// time as the walk.  Returns the time, or 0 when it did nothing.
uint64_t write_masked_whole(uint16_t off, uint16_t stride, const uint8_t* src, const uint8_t* masks, uint16_t width,
                            uint16_t rows, uint64_t budget, uint64_t port_cost, uint64_t byte_cost);
// The adapter's own port handler: write_masked sets the map mask itself only
// while the sequencer's ports are the adapter's.
void (*port_writer())(uint16_t, uint8_t);
bool masked_done(const MaskedWrite& w);
// The linear windows of dos.h's video_memory.
uint8_t* window(uint16_t segment);

// Text services for the console: the cursor of page 0 (a position set past
// the screen reads as the nearest cell on it, where output then goes) and
// teletype output.
void cursor(int& row, int& col);
// Writes one character as the console does: CR, LF, BS, BEL and TAB act,
// anything else is stored with `attribute`; scrolls at the bottom.
void teletype(uint8_t ch, uint8_t attribute);
void clear_text(uint8_t attribute);
// Scrolls the window rows top..bottom, columns left..right up by `lines`
// (0 clears it), filling with blanks of `attribute`.
void scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right);

}  // namespace pc::vga

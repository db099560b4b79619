// A run (or a rectangle) of video-memory writes in one call is the same as
// the byte writes it stands for: the same memory afterwards, the same machine time, the machine
// settling at the same moments and an interrupt taken at the same byte.
#include <cstring>
#include <vector>

#include "fixture.h"

namespace {

struct Case {
    const char* what;
    uint8_t mode;
    uint8_t map_mask;
    uint16_t seg, off, count;
    uint16_t width = 0, stride = 0;  // a rectangle of rows `width` wide, `stride` apart
    int mask_every = 0;              // each byte through its own map mask, changing this often
};

// Where byte i of a case goes.
uint16_t place(const Case& c, size_t i) {
    if (c.width == 0) return uint16_t(c.off + i);
    return uint16_t(c.off + (i / c.width) * c.stride + i % c.width);
}

// Records where the machine settled, and raises a key interrupt at its
// third settle, whose handler writes into the run's range.
struct Recorder : pc::Host {
    std::vector<uint64_t> settles;
    uint64_t sync(uint64_t clock) override {
        settles.push_back(clock);
        if (settles.size() == 3) pc::inbox().key_byte(0x1E);
        return clock;
    }
};

uint16_t handler_seg = 0, handler_off = 0;
std::vector<uint64_t> handled_at;
const Case* running = nullptr;
std::vector<uint8_t> source;

// How many bytes of the run are in memory: the source has no zero byte and
// the memory starts cleared, so the written part is a prefix that matches.
uint64_t progress() {
    if (running->map_mask == 0) return 0;
    size_t lo = 0, hi = source.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (peekb(running->seg, place(*running, mid)) == source[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void key_handler() {
    (void)inportb(0x60);
    handled_at.push_back(pc::clock());
    handled_at.push_back(progress());
    pokeb(handler_seg, handler_off, 0x5A);
    outportb(0x20, 0x20);
}

struct Outcome {
    std::vector<uint8_t> memory;  // every plane (or the window) after the writes
    pc::Picture picture;
    uint64_t clock = 0;
    std::vector<uint64_t> settles, handled;
};

Outcome play(const Case& c, bool as_run) {
    static Recorder host;
    host.settles.clear();
    handled_at.clear();
    pc::start(pc::Config{}, &host);
    REGS r = regs_ax(c.mode);
    int86(0x10, &r, &r);
    outportb(0x3C4, 2);
    outportb(0x3C5, c.map_mask);
    handler_seg = c.seg;
    handler_off = place(c, c.count / 2);
    setvect(0x09, key_handler);
    std::vector<uint8_t> src(c.count);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(1 + (i * 37 + (i >> 8)) % 255);
    source = src;
    running = &c;
    outportb(0x3CE, 4);
    outportb(0x3CF, 0);  // reads from plane 0
    host.settles.clear();
    std::vector<uint8_t> masks;
    if (c.mask_every) {
        // The masks laid out as the bytes are, a new one every few bytes.
        masks.assign(size_t(c.stride) * (c.count / c.width), 0);
        for (size_t i = 0; i < c.count; ++i)
            masks[(i / c.width) * c.stride + i % c.width] = uint8_t(1 + (i / size_t(c.mask_every)) % 15);
    }
    if (c.mask_every && as_run) {
        std::vector<uint8_t> laid(masks.size());
        for (size_t i = 0; i < c.count; ++i) laid[(i / c.width) * c.stride + i % c.width] = src[i];
        pokeb_masked(c.off, c.stride, laid.data(), masks.data(), c.width, uint16_t(c.count / c.width));
    } else if (c.mask_every) {
        bool first = true;
        uint8_t last = 0;
        for (uint16_t i = 0; i < c.count; ++i) {
            const uint8_t m = masks[(i / c.width) * c.stride + i % c.width];
            if (first || m != last) {
                outportb(0x3C4, 2);
                outportb(0x3C5, m);
                last = m;
                first = false;
            }
            pokeb(c.seg, place(c, i), src[i]);
        }
    } else if (as_run && c.width) {
        pokeb_rect(c.seg, c.off, c.stride, src.data(), c.width, c.width, uint16_t(c.count / c.width));
    } else if (as_run) {
        pokeb_run(c.seg, c.off, src.data(), c.count);
    } else {
        for (uint16_t i = 0; i < c.count; ++i) pokeb(c.seg, place(c, i), src[i]);
    }
    Outcome o;
    o.clock = pc::clock();
    o.settles = host.settles;
    o.handled = handled_at;
    pc::render(o.picture);
    // Read every byte back, through each read map in the planar mode.
    const int planes = c.mode == 0x12 ? 4 : 1;
    for (int p = 0; p < planes; ++p) {
        outportb(0x3CE, 4);
        outportb(0x3CF, uint8_t(p));
        for (uint32_t i = 0; i < 0x10000; ++i) o.memory.push_back(peekb(c.seg, uint16_t(i)));
    }
    return o;
}

TEST(PokebRun, IsTheSameAsItsByteWrites) {
    const Case cases[] = {
        {"16 colours, all planes, many rows", 0x12, 0x0F, 0xA000, 100, 3000},
        {"16 colours, two planes", 0x12, 0x05, 0xA000, 80 * 200 + 7, 1700},
        {"16 colours, no plane", 0x12, 0x00, 0xA000, 500, 1600},
        {"16 colours, the offset wraps", 0x12, 0x0F, 0xA000, 0xFC00, 0x800},
        {"256 colours", 0x13, 0x0F, 0xA000, 1000, 2500},
        {"text", 0x03, 0x0F, 0xB800, 10, 1500},
        {"a rectangle in the 16 colours", 0x12, 0x0B, 0xA000, 80 * 50 + 30, 40 * 60, 40, 80},
        {"a rectangle whose rows run on", 0x12, 0x0F, 0xA000, 80 * 50 + 70, 20 * 90, 20, 80},
        {"a rectangle that wraps", 0x12, 0x0F, 0xA000, 0xFD00, 16 * 100, 16, 80},
        {"a rectangle in 256 colours", 0x13, 0x0F, 0xA000, 320 * 10 + 5, 50 * 40, 50, 320},
        // Map masks byte by byte (no progress look: the planes differ by mask).
        {"masks, long runs", 0x12, 0x00, 0xA000, 80 * 100 + 10, 30 * 70, 30, 80, 11},
        {"masks, every byte", 0x12, 0x00, 0xA000, 80 * 300 + 40, 40 * 50, 40, 80, 1},
        {"masks, rows that run on", 0x12, 0x00, 0xA000, 80 * 20 + 75, 10 * 200, 10, 80, 3},
        {"masks, the offset wraps", 0x12, 0x00, 0xA000, 0xFE00, 16 * 120, 16, 80, 7},
        {"masks in 256 colours", 0x13, 0x00, 0xA000, 320 * 5, 64 * 30, 64, 320, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome bytes = play(c, false);
        const Outcome run = play(c, true);
        EXPECT_EQ(run.clock, bytes.clock);
        EXPECT_EQ(run.settles, bytes.settles);
        ASSERT_EQ(bytes.handled.size(), 2u);  // the interrupt came inside the writes
        if (c.map_mask) {
            EXPECT_GT(bytes.handled[1], 0u);
        }
        EXPECT_LT(bytes.handled[1], c.count);
        EXPECT_EQ(run.handled, bytes.handled);
        EXPECT_TRUE(run.memory == bytes.memory);
        EXPECT_EQ(run.picture.rgb, bytes.picture.rgb);
    }
    pc::start(pc::Config{}, nullptr);
}

TEST(PokebRun, MarksWhatChangedForTheWindow) {
    pc::start(pc::Config{}, nullptr);
    REGS r = regs_ax(0x12);
    int86(0x10, &r, &r);
    pc::Picture kept, full;
    pc::Rect changed;
    ASSERT_TRUE(pc::render_update(kept, changed));
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x0F);
    // Two runs: one inside row 10, one from the end of row 20 into row 22.
    const uint8_t lit[200] = {0xFF, 0x81, 0x18};
    pokeb_run(0xA000, 80 * 10 + 5, lit, 3);
    uint8_t across[165];
    std::memset(across, 0x42, sizeof across);
    pokeb_run(0xA000, 80 * 20 + 75, across, sizeof across);
    // Rewriting what is there changes nothing.
    pokeb_run(0xA000, 80 * 300, lit + 100, 50);
    ASSERT_TRUE(pc::render_update(kept, changed));
    EXPECT_EQ(changed.y, 10);
    EXPECT_EQ(changed.h, 22 - 10 + 1);
    EXPECT_EQ(changed.x, 0);
    EXPECT_EQ(changed.w, 640);
    pc::render(full);
    EXPECT_EQ(kept.rgb, full.rgb);
}

}  // namespace

namespace {

// Records the clock at each settle.
struct SettleLog : pc::Host {
    std::vector<uint64_t> settles;
    uint64_t sync(uint64_t clock) override {
        settles.push_back(clock);
        return clock;
    }
};

struct Shape {
    const char* what;
    uint16_t off, width, rows;
    int mask_every;           // 0: one mask for all
    bool keep_edges = false;  // the first row, the last column (and the first of a wider one) kept
};

struct MaskedOutcome {
    std::vector<uint8_t> planes;
    uint64_t clock = 0;
    std::vector<uint64_t> settles;
    pc::Rect changed;
    bool any_change = false;
};

// Writes a shape over planes that already hold a pattern, `lead` PIT clocks
// after start (so that it meets the next settle at another byte each time),
// as one masked rectangle or as its port and byte writes.
MaskedOutcome play_masked(const Shape& sh, int lead, bool batched) {
    static SettleLog host;
    pc::start(pc::Config{}, &host);
    REGS r = regs_ax(0x12);
    int86(0x10, &r, &r);
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x0F);
    for (uint16_t i = 0; i < 80 * 480; i += 3) pokeb(0xA000, i, uint8_t(i * 7));
    pc::Picture picture;
    pc::Rect changed;
    pc::render_update(picture, changed);
    // The source keeps some of what is there, so that not every byte changes.
    std::vector<uint8_t> src(size_t(sh.rows) * 80), masks(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const uint16_t at = uint16_t(sh.off + i);
        const size_t col = i % 80;
        const bool edge = sh.keep_edges && (i < 80 || col + 1 == sh.width || (sh.width > 2 && col == 0));
        src[i] = edge ? peekb(0xA000, at) : i % 5 == 1 ? uint8_t(at * 7) : uint8_t(i * 13 + 1);
        masks[i] = sh.mask_every ? uint8_t(1 + (i / size_t(sh.mask_every)) % 15) : 11;
    }
    spin_loop(uint32_t(lead) * 32);
    host.settles.clear();
    if (batched) {
        pokeb_masked(sh.off, 80, src.data(), masks.data(), sh.width, sh.rows);
    } else {
        bool first = true;
        uint8_t last = 0;
        for (uint16_t row = 0; row < sh.rows; ++row)
            for (uint16_t col = 0; col < sh.width; ++col) {
                const size_t i = size_t(row) * 80 + col;
                if (first || masks[i] != last) {
                    outportb(0x3C4, 2);
                    outportb(0x3C5, masks[i]);
                    last = masks[i];
                    first = false;
                }
                pokeb(0xA000, uint16_t(sh.off + i), src[i]);
            }
    }
    MaskedOutcome o;
    o.clock = pc::clock();
    o.settles = host.settles;
    o.any_change = pc::render_update(picture, o.changed);
    for (int p = 0; p < 4; ++p) {
        outportb(0x3CE, 4);
        outportb(0x3CF, uint8_t(p));
        for (uint32_t i = 0; i < 80 * 480; ++i) o.planes.push_back(peekb(0xA000, uint16_t(i)));
    }
    pc::start(pc::Config{}, nullptr);
    return o;
}

}  // namespace

// Small rectangles (most are a dot or a short line), narrow and wide rows,
// begun at every distance from the next settle, against their port and byte
// writes: the same planes, clock and settles, and the same rectangle marked
// as changed.
TEST(PokebRun, MaskedRectanglesOfEveryShape) {
    const Shape shapes[] = {
        {"a dot", 80 * 100 + 10, 1, 1, 0},
        {"a column", 80 * 100 + 10, 1, 9, 0},
        {"a column, masks changing", 80 * 200 + 79, 1, 7, 2},
        {"two columns", 80 * 30 + 40, 2, 6, 3},
        {"a narrow block", 80 * 50 + 3, 7, 5, 4},
        {"rows of 64", 80 * 70, 64, 3, 17},
        {"wide rows, masks changing", 80 * 400 + 2, 78, 4, 9},
        {"whole rows", 80 * 10, 80, 3, 0},
        {"the last rows", 80 * 476 + 20, 30, 4, 0},
        // Only the inside changes: the rectangle marked is smaller.
        {"two columns, the right one kept", 80 * 31 + 40, 2, 6, 0, true},
        {"a narrow block, its edges kept", 80 * 51 + 3, 7, 5, 0, true},
        {"wide rows, their edges kept", 80 * 300, 80, 4, 0, true},
    };
    for (const Shape& sh : shapes) {
        for (int lead = 0; lead < 64; lead += 3) {
            SCOPED_TRACE(testing::Message() << sh.what << ", " << lead << " clocks in");
            const MaskedOutcome bytes = play_masked(sh, lead, false);
            const MaskedOutcome batched = play_masked(sh, lead, true);
            EXPECT_EQ(batched.clock, bytes.clock);
            EXPECT_EQ(batched.settles, bytes.settles);
            EXPECT_TRUE(batched.planes == bytes.planes);
            ASSERT_TRUE(bytes.any_change);
            EXPECT_EQ(batched.any_change, bytes.any_change);
            EXPECT_EQ(batched.changed.x, bytes.changed.x);
            EXPECT_EQ(batched.changed.y, bytes.changed.y);
            EXPECT_EQ(batched.changed.w, bytes.changed.w);
            EXPECT_EQ(batched.changed.h, bytes.changed.h);
        }
    }
}

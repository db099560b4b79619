// The expanded-memory manager through int 67h.
#include <cstring>

#include "sound_fixture.h"
#include "pc/ems.h"

namespace pc_test {
namespace {

// Calls the manager with one set of registers for input and output. A buffer goes in as a host
// pointer through s.buf. Note the order: al comes after bx and dx, and functions that return a
// status leave it in ah, 0 for success.
REGS ems(uint8_t ah, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0, void* buf = nullptr) {
    REGS r{};
    r.h.ah = ah;
    r.h.al = al;
    r.x.bx = bx;
    r.x.dx = dx;
    SREGS s{};
    s.buf = buf;
    int86x(0x67, &r, &r, &s);
    return r;
}

// Returns the new handle. A failure is recorded but does not stop the test, and dx is then
// returned as it stands.
uint16_t alloc(uint16_t pages) {
    REGS r = ems(0x43, pages);
    EXPECT_EQ(r.h.ah, 0);
    return r.x.dx;
}

uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle) {
    return ems(0x44, logical, handle, physical).h.ah;
}

// Points into the page frame, where p runs from 0 to 3. What it shows changes with each mapping,
// and there is no frame at all when the machine has no expanded memory.
uint8_t* page(int p) { return pc::ems_frame() + p * pc::kEmsPageBytes; }

using Ems = Machine;

TEST_F(Ems, ReportsItsFigures) {
    EXPECT_EQ(ems(0x40).h.ah, 0);
    REGS v = ems(0x46);
    EXPECT_EQ(v.h.ah, 0);
    // 40h is version 4.0, with one decimal digit in each half of the byte.
    EXPECT_EQ(v.h.al, 0x40);
    EXPECT_EQ(ems(0x41).x.bx, 0xE000);
    REGS c = ems(0x42);
    EXPECT_EQ(c.x.bx, 256);  // 4096 KB of 16 KB pages, all free
    EXPECT_EQ(c.x.dx, 256);
    EXPECT_EQ(ems(0x4B).x.bx, 1);  // the system handle
    REGS t{};
    t.x.ax = 0x5402;
    int86(0x67, &t, &t);
    EXPECT_EQ(t.h.ah, 0);
    EXPECT_EQ(t.x.bx, 255);
    REGS sz{};
    sz.x.ax = 0x4E03;
    int86(0x67, &sz, &sz);
    EXPECT_EQ(sz.h.ah, 0);
    // The size in bytes of a mapping array, which is why MapArraysGetSetAndSwap uses buffers of
    // 16.
    EXPECT_EQ(sz.h.al, 16);
}

TEST_F(Ems, DriverHeaderCarriesTheDeviceName) {
    ASSERT_NE(pc::ems_driver_segment(), 0);
    ASSERT_NE(getvect(0x67), nullptr);
    char name[9] = {};
    for (int i = 0; i < 8; ++i) {
        uint8_t b = 0;
        ASSERT_TRUE(pc::ems_driver_byte(uint16_t(10 + i), b));
        name[i] = char(b);
    }
    EXPECT_STREQ(name, "EMMXXXX0");
    uint8_t b;
    // The name fills offsets 10 to 17, and 18 is the first offset past the header.
    EXPECT_FALSE(pc::ems_driver_byte(18, b));
    // A vector pointed elsewhere no longer leads to the driver.
    const isr manager = getvect(0x67);
    setvect(0x67, [] {});
    EXPECT_EQ(pc::ems_driver_segment(), 0);
    setvect(0x67, manager);
    EXPECT_EQ(pc::ems_driver_segment(), pc::kEmsDriverSegment);
}

TEST_F(Ems, SizeComesFromTheConfigurationAndZeroMeansNone) {
    pc::Config c;
    c.ems_kb = 1024;
    boot(c);
    // 1024 KB in pages of 16 KB are 64 pages.
    EXPECT_EQ(ems(0x42).x.dx, 64);
    c.ems_kb = 0;
    boot(c);
    EXPECT_EQ(getvect(0x67), nullptr);
    EXPECT_EQ(pc::ems_frame(), nullptr);
    EXPECT_EQ(pc::ems_driver_segment(), 0);
    uint8_t b;
    EXPECT_FALSE(pc::ems_driver_byte(10, b));
}

TEST_F(Ems, PagesKeepTheirContentsAcrossMapping) {
    const uint16_t a = alloc(3), b = alloc(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(ems(0x42).x.bx, 252);
    // All three logical pages are filled through physical page 0, each mapping replacing the last,
    // so their contents must survive while out of the frame.
    for (uint16_t l = 0; l < 3; ++l) {
        ASSERT_EQ(map(0, l, a), 0);
        std::memset(page(0), 0x10 + l, pc::kEmsPageBytes);
    }
    ASSERT_EQ(map(1, 0, b), 0);
    std::memset(page(1), 0x77, pc::kEmsPageBytes);
    // Every logical page shows what was written to it, in any physical page.
    for (uint16_t l = 0; l < 3; ++l) {
        ASSERT_EQ(map(uint8_t(3 - l), l, a), 0);
        EXPECT_EQ(page(3 - l)[0], 0x10 + l);
        EXPECT_EQ(page(3 - l)[pc::kEmsPageBytes - 1], 0x10 + l);
    }
    ASSERT_EQ(map(0, 0, b), 0);
    EXPECT_EQ(page(0)[100], 0x77);
    // Unmapping (logical FFFFh) leaves an empty bus behind.
    ASSERT_EQ(map(0, 0xFFFF, b), 0);
    EXPECT_EQ(page(0)[100], 0xFF);
}

TEST_F(Ems, FailuresAnswerWithTheirStatus) {
    const uint16_t h = alloc(2);
    struct Case {
        const char* what;
        uint8_t ah, al;
        uint16_t bx, dx;
        uint8_t status;
    };
    // Of 256 pages the handle holds 2: asking for 257 exceeds the total (87h), while 255 exceeds
    // only the 254 still free (88h). The handle's logical pages are 0 and 1, so 2 is past the end.
    const Case cases[] = {
        {"zero pages", 0x43, 0, 0, 0, 0x89},
        {"more than the machine has", 0x43, 0, 257, 0, 0x87},
        {"more than are free", 0x43, 0, 255, 0, 0x88},
        {"map: no such handle", 0x44, 0, 0, 77, 0x83},
        {"map: physical page 4", 0x44, 4, 0, h, 0x8B},
        {"map: logical page past the end", 0x44, 0, 2, h, 0x8A},
        {"free: no such handle", 0x45, 0, 0, 200, 0x83},
        {"restore without a save", 0x48, 0, 0, h, 0x8E},
        {"pages of no handle", 0x4C, 0, 0, 300, 0x83},
        {"no such function", 0x60, 0, 0, 0, 0x84},
        {"no such subfunction", 0x4E, 7, 0, 0, 0x8F},
    };
    for (const Case& c : cases) EXPECT_EQ(ems(c.ah, c.bx, c.dx, c.al).h.ah, c.status) << c.what;
    // A failed allocation takes nothing.
    EXPECT_EQ(ems(0x42).x.bx, 254);
}

TEST_F(Ems, SaveAndRestoreTheMapping) {
    const uint16_t h = alloc(4);
    for (uint16_t l = 0; l < 4; ++l) {
        ASSERT_EQ(map(0, l, h), 0);
        page(0)[0] = uint8_t(0xA0 + l);
    }
    // The context to save has logical 1 at page 0 and logical 3 at page 2. The mapping is changed
    // after the save, so A1h and A3h can only reappear through the restore.
    ASSERT_EQ(map(0, 1, h), 0);
    ASSERT_EQ(map(2, 3, h), 0);
    ASSERT_EQ(ems(0x47, 0, h).h.ah, 0);
    EXPECT_EQ(ems(0x47, 0, h).h.ah, 0x8D);  // one saved context per handle
    ASSERT_EQ(map(0, 2, h), 0);
    ASSERT_EQ(map(2, 0, h), 0);
    // The handle cannot be freed while its context is held.
    EXPECT_EQ(ems(0x45, 0, h).h.ah, 0x86);
    ASSERT_EQ(ems(0x48, 0, h).h.ah, 0);
    EXPECT_EQ(page(0)[0], 0xA1);
    EXPECT_EQ(page(2)[0], 0xA3);
    // The restore used up the saved context, so a second one fails and the handle can now be
    // freed.
    EXPECT_EQ(ems(0x48, 0, h).h.ah, 0x8E);
    EXPECT_EQ(ems(0x45, 0, h).h.ah, 0);
    EXPECT_EQ(ems(0x42).x.bx, 256);
    EXPECT_EQ(ems(0x4C, 0, h).h.ah, 0x83);  // gone
    EXPECT_EQ(page(0)[0], 0xFF);            // and out of the frame
}

TEST_F(Ems, MapArraysGetSetAndSwap) {
    const uint16_t h = alloc(2);
    ASSERT_EQ(map(0, 0, h), 0);
    page(0)[0] = 0x11;
    ASSERT_EQ(map(0, 1, h), 0);
    page(0)[0] = 0x22;
    uint8_t first[16], second[16];
    ASSERT_EQ(ems(0x4E, 0, 0, 0x00, first).h.ah, 0);  // logical 1 at page 0
    ASSERT_EQ(map(0, 0, h), 0);
    ASSERT_EQ(ems(0x4E, 0, 0, 0x00, second).h.ah, 0);  // logical 0 at page 0
    ASSERT_EQ(ems(0x4E, 0, 0, 0x01, first).h.ah, 0);
    EXPECT_EQ(page(0)[0], 0x22);
    uint8_t out[16] = {};
    // Subfunction 02h takes two pointers, the mapping to set and then the place for the current
    // one. The frame switches from logical 1 to logical 0, and out receives what first holds.
    void* pair[2] = {second, out};
    ASSERT_EQ(ems(0x4E, 0, 0, 0x02, pair).h.ah, 0);
    EXPECT_EQ(page(0)[0], 0x11);
    EXPECT_EQ(std::memcmp(out, first, 16), 0);
    // An array that names a handle that is not there is refused.
    uint8_t bad[16];
    std::memcpy(bad, first, 16);
    // The handle stands in the first two bytes, low byte first, so this makes it 99. The refused
    // call must leave the mapping as it was.
    bad[0] = 99;
    bad[1] = 0;
    EXPECT_EQ(ems(0x4E, 0, 0, 0x01, bad).h.ah, 0xA3);
    EXPECT_EQ(page(0)[0], 0x11);
}

TEST_F(Ems, HandleDirectoryAndReallocation) {
    const uint16_t a = alloc(2), b = alloc(5);
    uint16_t list[2 * 255] = {};
    REGS r = ems(0x4D, 0, 0, 0, list);
    ASSERT_EQ(r.h.ah, 0);
    // Entries are pairs of handle and page count. The system handle takes the first pair, so the
    // two allocated here start at list[2].
    ASSERT_EQ(r.x.bx, 3);
    EXPECT_EQ(list[2], a);
    EXPECT_EQ(list[3], 2);
    EXPECT_EQ(list[4], b);
    EXPECT_EQ(list[5], 5);
    // Growing keeps the pages' contents; shrinking returns pages.
    ASSERT_EQ(map(0, 1, a), 0);
    page(0)[5] = 0x5A;
    REGS g = ems(0x51, 4, a);
    ASSERT_EQ(g.h.ah, 0);
    EXPECT_EQ(g.x.bx, 4);
    ASSERT_EQ(map(1, 3, a), 0);
    ASSERT_EQ(map(2, 1, a), 0);
    EXPECT_EQ(page(2)[5], 0x5A);
    ASSERT_EQ(ems(0x51, 1, a).h.ah, 0);
    EXPECT_EQ(page(2)[5], 0xFF);  // logical page 1 is gone from the frame
    // One page is left to a and five to b, so 250 are free.
    EXPECT_EQ(ems(0x42).x.bx, 256 - 1 - 5);
    EXPECT_EQ(ems(0x51, 300, a).h.ah, 0x87);
}

}  // namespace
}  // namespace pc_test

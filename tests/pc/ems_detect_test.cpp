// The program's view of the manager: found through the int 67h vector, its
// page frame addressed at the segment that function 41h gives.
#include "sound_fixture.h"
#include "pc/ems.h"

namespace pc_test {
namespace {

using EmsDetect = Machine;

bool manager_found() {
    REGS r{};
    SREGS s{};
    r.x.ax = 0x3567;
    int86x(0x21, &r, &r, &s);
    static const char name[] = "EMMXXXX0";
    for (uint16_t i = 0; i < 8; ++i)
        if (peekb(s.es, uint16_t(10 + i)) != uint8_t(name[i])) return false;
    return true;
}

TEST_F(EmsDetect, FoundThroughItsVectorOnlyWhenFitted) {
    EXPECT_TRUE(manager_found());
    pc::Config c;
    c.ems_kb = 0;
    boot(c);
    EXPECT_FALSE(manager_found());
}

TEST_F(EmsDetect, FrameSegmentIsTheFrame) {
    REGS r{};
    r.h.ah = 0x41;
    int86(0x67, &r, &r);
    ASSERT_EQ(r.h.ah, 0);
    uint8_t* frame = video_memory(r.x.bx);
    ASSERT_EQ(frame, pc::ems_frame());
    r = REGS{};
    r.h.ah = 0x43;
    r.x.bx = 1;
    int86(0x67, &r, &r);
    const uint16_t h = r.x.dx;
    r = REGS{};
    r.h.ah = 0x44;
    r.h.al = 2;
    r.x.bx = 0;
    r.x.dx = h;
    int86(0x67, &r, &r);
    ASSERT_EQ(r.h.ah, 0);
    pokeb(0xE800, 5, 0x3C);  // physical page 2 starts at E800h
    EXPECT_EQ(frame[2 * 16384 + 5], 0x3C);
    EXPECT_EQ(peekb(0xE000, uint16_t(2 * 16384 + 5)), 0x3C);
}

}  // namespace
}  // namespace pc_test

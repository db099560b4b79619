// Ctrl-C and Ctrl-Break reach the program as int 23h and int 1Bh.
#include "sound_fixture.h"
#include "pc/ctrlbreak.h"

namespace pc_test {
namespace {

int g_23 = 0, g_1b = 0;
void count23() { ++g_23; }
void count1b() { ++g_1b; }

using Break = Machine;

TEST_F(Break, CtrlCIsDeliveredOnceWhenTheMachineSettles) {
    g_23 = 0;
    setvect(0x23, count23);
    pc::ctrl_c();
    EXPECT_EQ(g_23, 0);  // nothing runs outside a PC call
    run_clocks(200);
    EXPECT_EQ(g_23, 1);
    run_clocks(200);
    EXPECT_EQ(g_23, 1);
}

TEST_F(Break, CtrlBreakGoesToInt1BhOrOnToDos) {
    g_23 = g_1b = 0;
    setvect(0x23, count23);
    setvect(0x1B, count1b);
    pc::ctrl_break();
    inportb(0x61);
    EXPECT_EQ(g_1b, 1);
    EXPECT_EQ(g_23, 0);
    // With the BIOS's own int 1Bh the break becomes DOS's Ctrl-C.
    setvect(0x1B, nullptr);
    pc::ctrl_break();
    inportb(0x61);
    EXPECT_EQ(g_1b, 1);
    EXPECT_EQ(g_23, 1);
}

TEST_F(Break, DosDefaultHandlerEndsTheProgramThroughExit) {
    EXPECT_EXIT(
        {
            pc::ctrl_c();
            run_clocks(200);
            std::_Exit(99);  // not reached
        },
        ::testing::ExitedWithCode(pc::kCtrlCExitStatus), "");
}

}  // namespace
}  // namespace pc_test

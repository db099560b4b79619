// Expanded memory through the machine's manager: detection, the checks that
// end the program, allocation, mapping, saved mappings, the exit clean-up
// and the break guard.
#include <cstring>

#include "assets_fixture.h"
#include "pc/ctrlbreak.h"
#include "pc/ems.h"

using ::testing::ExitedWithCode;

using EmmTest = AssetsTest;

// Drives the emm_ functions against a simulated machine whose settings come from config, which
// must be filled in before boot() is called. A test then normally calls emm_initialize, which
// fills the shared emm_state record, and checks later operations through return values, that
// record and bytes in the page frame. Checks that end the program run inside EXPECT_EXIT in a
// child process, so the parent's handles and state carry on unchanged afterwards. The exit tests
// register their own check before emm_initialize and report the result as the process exit code.
TEST_F(EmmTest, NoManagerIsReportedAndHooksNothing) {
    config.ems_kb = 0;
    boot();
    isr before = getvect(0x23);
    EXPECT_EQ(emm_initialize(), 0);
    EXPECT_FALSE(emm_available());
    EXPECT_EQ(getvect(0x23), before);
    EXPECT_EXIT(emm_map(0, 0, 1), ExitedWithCode(130), "EMS error\nclue:'no EMM driver'");
}

TEST_F(EmmTest, EveryOperationNeedsInitialisation) {
    boot();
    // The machine does have a manager here, so the clue names the missing call; the absent driver
    // has a clue of its own. The parentheses are escaped because the expected text is a regular
    // expression.
    EXPECT_EXIT(emm_alloc(1), ExitedWithCode(130), "clue:'emm_initialize\\(\\) not called'");
    EXPECT_EXIT(emm_frame(0), ExitedWithCode(130), "clue:'emm_initialize\\(\\) not called'");
}

TEST_F(EmmTest, InitialisationReadsTheManagersFigures) {
    // A page is 16 KB, so 1024 KB gives the 64 pages expected below.
    config.ems_kb = 1024;
    boot();
    ASSERT_NE(emm_initialize(), 0);
    EXPECT_TRUE(emm_available());
    EXPECT_EQ(emm_state.version, 0x40);
    EXPECT_EQ(emm_state.manager_status, 0);
    EXPECT_EQ(emm_state.frame_segment, pc::kEmsFrameSegment);
    EXPECT_EQ(emm_state.total_pages, 64);
    EXPECT_EQ(emm_state.unallocated_pages, 64);
    EXPECT_NE(emm_frame(0), nullptr);
    // The physical pages lie next to each other in the frame, so page 3 starts 49152 bytes after
    // page 0.
    EXPECT_EQ(emm_frame(3) - emm_frame(0), 3 * 16384);
}

TEST_F(EmmTest, AllocatedPagesKeepTheirBytesAcrossMappings) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    int16_t h = emm_alloc(3);
    ASSERT_GE(h, 0);
    // Bit 0 marks a handle as ours and bit 1 as permanent, so a new allocation reads 1 under this
    // mask and a kept one reads 3.
    EXPECT_EQ(emm_state.handles[h] & 3, 1);
    EXPECT_EQ(emm_handle_pages(h), 3);
    uint8_t* frame = emm_frame(0);
    for (uint16_t page = 0; page < 3; ++page) {
        ASSERT_EQ(emm_map(0, page, h), 0);
        // Each logical page gets its own value, 0x10, 0x11 or 0x12, through the same window. A
        // later read therefore shows which page is mapped and that its bytes survived being mapped
        // out.
        std::memset(frame, 0x10 + page, 16384);
    }
    // Page 1 shown in physical page 2, page 2 in physical page 0.
    ASSERT_EQ(emm_map(2, 1, h), 0);
    ASSERT_EQ(emm_map(0, 2, h), 0);
    EXPECT_EQ(emm_frame(2)[100], 0x11);
    EXPECT_EQ(frame[16383], 0x12);
    // A page beyond the handle is refused with a status, not an abort.
    EXPECT_NE(emm_map(0, 3, h), 0);
    // The line above already left this same status in last_status, so it does not matter which
    // argument is evaluated first.
    EXPECT_EQ(emm_state.last_status, emm_map(0, 3, h));
    // The page figures in emm_state are a snapshot; this call refreshes them before they are
    // compared.
    emm_page_counts();
    EXPECT_EQ(emm_state.unallocated_pages, emm_state.total_pages - 3);
}

TEST_F(EmmTest, SavedMappingComesBack) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    int16_t h = emm_alloc(2);
    uint8_t* frame = emm_frame(0);
    emm_map(0, 0, h);
    std::memset(frame, 0xAA, 16);
    emm_map(0, 1, h);
    std::memset(frame, 0xBB, 16);
    // Page 0 must be back in the window before the save, because this is the mapping that the
    // restore has to bring back.
    emm_map(0, 0, h);
    ASSERT_EQ(emm_save_map(h), 0);
    emm_map(0, 1, h);
    EXPECT_EQ(frame[0], 0xBB);
    ASSERT_EQ(emm_restore_map(h), 0);
    EXPECT_EQ(frame[0], 0xAA);
}

TEST_F(EmmTest, FreeGivesPagesBackAndForgetsTheHandle) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    int16_t h = emm_alloc(4);
    ASSERT_EQ(emm_free(h), 0);
    EXPECT_EQ(emm_state.handles[h] & 1, 0);
    emm_page_counts();
    EXPECT_EQ(emm_state.unallocated_pages, emm_state.total_pages);
    EXPECT_EXIT(emm_free(h), ExitedWithCode(130), "clue:'hdl not ours: ");
}

TEST_F(EmmTest, HandleChecks) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    int16_t h = emm_alloc(1);
    // The clue prints the handle as an unsigned 16-bit number, so -1 appears as 65535.
    EXPECT_EXIT(emm_map(0, 0, -1), ExitedWithCode(130), "clue:'hdl not ours: 65535'");
    EXPECT_EXIT(emm_save_map(127), ExitedWithCode(130), "clue:'hdl not ours: 127'");
    emm_keep(h);
    EXPECT_EQ(emm_state.handles[h] & 3, 3);
    char clue[64];
    std::snprintf(clue, sizeof clue, "clue:'EMM hdl %d is permanent'", h);
    EXPECT_EXIT(emm_free(h), ExitedWithCode(130), clue);
    // The refused emm_free ended only the child process, so the handle is still allocated and
    // permanent here. Clearing the permanent mark is what lets the next free succeed.
    emm_unkeep(h);
    EXPECT_EQ(emm_free(h), 0);
    // A handle obtained elsewhere becomes ours and permanent.
    emm_adopt(100);
    EXPECT_EQ(emm_state.handles[100] & 3, 3);
    emm_adopt(200);  // never recorded
    EXPECT_EXIT(emm_keep(200), ExitedWithCode(130), "clue:'hdl not ours: 200'");
}

TEST_F(EmmTest, FourOhQueries) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    EXPECT_GT(emm_total_handles(), 0);
    EXPECT_GT(emm_map_size(), 0);
    EXPECT_GE(emm_handle_count(), 1);
    int16_t h = emm_alloc(2);
    EXPECT_EQ(emm_realloc(h, 5), 0);
    EXPECT_EQ(emm_handle_pages(h), 5);
    // Each entry takes two words, the handle and then its page count. The returned n counts
    // entries, not words, hence the 2 * i indexing below.
    uint16_t pairs[2 * 256] = {};
    int16_t n = emm_all_handle_pages(pairs);
    ASSERT_GE(n, 1);
    bool found = false;
    // Searching all entries keeps the test independent of their order and of other handles in the
    // list.
    for (int i = 0; i < n; ++i) found = found || (pairs[2 * i] == h && pairs[2 * i + 1] == 5);
    EXPECT_TRUE(found);
    std::vector<uint8_t> a(emm_map_size()), b(emm_map_size());
    emm_map(0, 1, h);
    EXPECT_EQ(emm_get_map(a.data()), 0);
    // This makes the current mapping differ from the one just stored in a, so the swap works with
    // two distinct mappings.
    emm_map(0, 0, h);
    EXPECT_EQ(emm_swap_map(a.data(), b.data()), 0);
    EXPECT_EQ(emm_set_map(b.data()), 0);
}

// The exit clean-up frees every handle the program did not keep, even one
// holding a saved mapping; a check registered before it runs after it.
static void expect_all_free_at_exit() {
    // Of the 3 + 1 + 2 pages allocated, only the 2 kept ones may still be missing. _Exit replaces
    // the exit status from inside the handler, with 7 for success and 8 for failure.
    std::_Exit(pc::ems_free_pages() == pc::ems_total_pages() - 2 ? 7 : 8);
}

TEST_F(EmmTest, ExitFreesOwnHandlesAndKeepsPermanentOnes) {
    boot();
    EXPECT_EXIT(
        {
            std::atexit(expect_all_free_at_exit);
            emm_initialize();
            int16_t a = emm_alloc(3);
            emm_save_map(a);
            emm_alloc(1);
            int16_t kept = emm_alloc(2);
            emm_keep(kept);
            std::exit(0);
        },
        ExitedWithCode(7), "");
}

// An atexit handler takes no arguments, so the vectors to compare with are held at file scope.
// They are read before emm_initialize can replace them.
static isr original_23;
static isr original_1b;
static void expect_vectors_back_at_exit() {
    std::_Exit(getvect(0x23) == original_23 && getvect(0x1B) == original_1b ? 7 : 8);
}

TEST_F(EmmTest, BreakGuardCountsPressesAndIsUndoneAtExit) {
    boot();
    original_23 = getvect(0x23);
    original_1b = getvect(0x1B);
    // Exit code 9 means the two presses were miscounted, 8 that a vector was not put back, and 7
    // that both checks passed.
    EXPECT_EXIT(
        {
            std::atexit(expect_vectors_back_at_exit);
            emm_initialize();
            ctrlbrk_disable();  // a second user, as the sound driver is
            pc::ctrl_c();
            kbd_hit();
            pc::ctrl_break();
            kbd_hit();
            if (ctrlbrk_presses() != 2) std::_Exit(9);
            std::exit(0);
        },
        ExitedWithCode(7), "");
}

// An older manager: each operation checks the version it needs.
TEST_F(EmmTest, VersionChecks) {
    boot();
    ASSERT_NE(emm_initialize(), 0);
    int16_t h = emm_alloc(1);
    // Overwriting the field imitates an older manager. The hexadecimal digits read as the version,
    // so 0x25 is reported as 25.
    emm_state.version = 0x25;
    EXPECT_EXIT(emm_page_counts(), ExitedWithCode(130), "clue:'EMM version: 25, need 30'");
    EXPECT_EXIT(emm_map(0, 0, h), ExitedWithCode(130), "clue:'EMM version: 25, need 30'");
    emm_state.version = 0x30;
    EXPECT_EXIT(emm_map_size(), ExitedWithCode(130), "clue:'EMM version: 30, need 32'");
    emm_state.version = 0x32;
    // Version 32 meets this call's minimum exactly, while the calls after it still need 40.
    EXPECT_GT(emm_map_size(), 0);
    EXPECT_EXIT(emm_realloc(h, 2), ExitedWithCode(130), "clue:'EMM version: 32, need 40'");
    EXPECT_EXIT(emm_total_handles(), ExitedWithCode(130), "clue:'EMM version: 32, need 40'");
}

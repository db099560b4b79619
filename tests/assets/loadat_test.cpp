// Shape archives read from small .gsk/.gso pairs in a temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/files_fixture.h"
#include "assets/loadat.h"
#include "assets/vgashap.h"
#include "pc/dos.h"

using files_test::bytes_of;
using files_test::write_bytes;

namespace {

// Builds small archives as a text index plus a binary data file, opens them by name and checks the
// numbers, offsets and shapes that come back. The open archive is state shared by the loadat_
// functions, so loadat must come before loading or walking, and TearDown closes whatever a test
// left open. artlist_load instead opens the archive, loads its shapes and closes it in one call.
// Failing cases run in a child process with the machine's output sent to stderr, the only stream
// EXPECT_EXIT matches against.
void to_stderr(const char* data, size_t len) { std::fwrite(data, 1, len, stderr); }

// A data file: a header block of `header` bytes (hotspot flag at its byte
// 6), then each record at the offset given, zero-filled between.
std::vector<uint8_t> gso(uint16_t header, bool hotspot, const std::vector<std::pair<size_t, std::vector<uint8_t>>>& records) {
    // The file starts with a two-byte length, low byte first, that does not count itself. Record
    // offsets run from the start of the file, so with a header of 8 the first free offset is 10.
    std::vector<uint8_t> out(2 + header, 0);
    out[0] = uint8_t(header);
    out[1] = uint8_t(header >> 8);
    if (hotspot) out[2 + 6] = 1;
    for (const auto& [offset, bytes] : records) {
        // The file grows only when a record reaches past its end, so records may be given in any
        // order.
        if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(offset));
    }
    return out;
}

class Archive : public files_test::InTempDir {
protected:
    void TearDown() override {
        // This also runs after tests that have closed the archive themselves, so closing twice has
        // to be harmless.
        loadat_close();
        files_test::InTempDir::TearDown();
    }
    void files(const std::string& index, const std::vector<uint8_t>& data, const std::string& stem = "arch") {
        write_bytes(dir + "/" + stem + ".gsk", bytes_of(index));
        write_bytes(dir + "/" + stem + ".gso", data);
    }
};

// A shape is a width word, a height word and then width times height pixels, here 2 by 2 with four
// pixels.
const std::vector<uint8_t> kShape0 = {2, 0, 2, 0, 1, 2, 3, 4};
const std::vector<uint8_t> kShape3 = {3, 0, 1, 0, 7, 8, 9};

TEST_F(Archive, IndexGivesTheNumbersAndOffsets) {
    files("a title\na @0 : 10\nb @3 : 30\n", gso(8, false, {{10, kShape0}, {30, kShape3}}), "Arch");
    // The name is cut at its first ".", and found whatever its case.
    loadat("ARCH.ZZZ");
    // The count is the highest number plus one, so shapes 0 and 3 give 4 with the gaps included.
    EXPECT_EQ(loadat_count(), 4);
    EXPECT_FALSE(loadat_hotspots());
    const bool exists[] = {true, false, false, true};
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(loadat_exists(i), exists[i]) << i;
    EXPECT_FALSE(loadat_exists(4));
    EXPECT_FALSE(loadat_exists(-1));
    EXPECT_EQ(loadat_fileoffsets[3], 30u);
    int16_t num = 99;
    // The walk returns 0 for a hit and 1 at the end, where it also sets the number to -1.
    EXPECT_EQ(loadat_findfirst(&num), 0);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(loadat_findnext(&num), 0);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(loadat_findnext(&num), 1);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(loadat_findfirst(&num), 0);  // starts again from 0
    EXPECT_EQ(num, 0);

    uint8_t* s = nullptr;
    loadat_loadnum(3, &s);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 7), kShape3);
    // loadat_loadnum allocates the block and the caller has to free it.
    farfree(s);
    loadat_close();
    EXPECT_EQ(loadat_count(), 0);
    EXPECT_FALSE(loadat_exists(0));
}

TEST_F(Archive, AHeaderEndedByCtrlZIsSkippedAndNegativeNumbersNameNothing) {
    files("made for the test @9 : 1\x1a\nx @-4 : 10\nship_left @1 : 10\n", gso(8, false, {{10, kShape0}}));
    loadat("arch");
    // Had the text before Ctrl-Z been read, @9 would have made this 10; @1 alone gives 2.
    EXPECT_EQ(loadat_count(), 2);
    EXPECT_TRUE(loadat_exists(1));
    EXPECT_FALSE(loadat_exists(0));
}

TEST_F(Archive, ArtListLoadsEveryShapeAndSetsHotspotsToTheCentre) {
    // The first four bytes are the hotspot words, filled with 9s so that the test can see them
    // overwritten. Loading sets them to half the size, rounded down: 7 by 4 gives 3 and 2.
    std::vector<uint8_t> hot7x4 = {9, 9, 9, 9, 7, 0, 4, 0};
    hot7x4.resize(8 + 28, 5);
    std::vector<uint8_t> hot3x3 = {1, 1, 1, 1, 3, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A header block longer than 32 bytes: only its first 32 are kept.
    files("@2 : 50\n@0 : 100\n", gso(40, true, {{50, hot7x4}, {100, hot3x3}}));
    artlist list{};
    // A nonzero value shows that loading leaves this field alone.
    list.reserved = 0x1234;
    artlist_load("arch", &list);
    EXPECT_EQ(list.loaded, 1);
    EXPECT_EQ(list.hotspot, 1);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.reserved, 0x1234);
    EXPECT_EQ(loadat_count(), 0);  // the archive is closed again
    const uint8_t* s = artlist_get(&list, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 8), (std::vector<uint8_t>{3, 0, 2, 0, 7, 0, 4, 0}));
    EXPECT_EQ(s[8 + 27], 5);
    // Undefined or too large numbers give shape 0; no list gives null.
    const uint8_t* zero = artlist_get(&list, 0);
    EXPECT_EQ(std::vector<uint8_t>(zero, zero + 8), (std::vector<uint8_t>{1, 0, 1, 0, 3, 0, 3, 0}));
    // These compare pointers: the fallback is shape 0's own block, not a copy.
    EXPECT_EQ(artlist_get(&list, 1), zero);
    EXPECT_EQ(artlist_get(&list, 3), zero);
    EXPECT_EQ(artlist_get(&list, -2), zero);
    EXPECT_EQ(artlist_get(nullptr, 0), nullptr);
    artlist_free(&list);
    EXPECT_EQ(list.loaded, 0);
    EXPECT_EQ(list.shapes, nullptr);
    // Freeing an already emptied list must do nothing.
    artlist_free(&list);
}

TEST_F(Archive, ErrorsEndTheProgram) {
    const std::vector<uint8_t> data = gso(8, false, {{10, kShape0}});
    struct Case {
        const char* name;
        const char* index;
        std::vector<uint8_t> data;
        // A plain function pointer accepts only lambdas without captures, so each action declares
        // its own variables.
        void (*action)();
        // The table expects 105 for bad contents or misuse, 30 for a file that cannot be found and
        // 10 for a failed allocation.
        int code;
        const char* clue;
    };
    const Case cases[] = {
        {"missing colon", "a @0 : 10\nb @1 10\n", data, [] { loadat("arch"); }, 105,
         "clue:'ill-formed GSK file: missing colon'"},
        {"no @-numbers", "nothing here\n", data, [] { loadat("arch"); }, 105,
         "clue:'loadat: opened file without @-numbered shapes'"},
        {"duplicate", "@3 : 10\n@3 : 10\n", data, [] { loadat("arch"); }, 105, "clue:'duplicate @-number:  3'"},
        {"missing index", nullptr, data, [] { loadat("arch"); }, 30, "clue:'arch.gsk'"},
        {"missing data", "@0 : 10\n", {}, [] { loadat("arch"); }, 30, "clue:'arch.gso'"},
        {"undefined number", "@0 : 10\n@2 : 10\n", data,
         [] {
             // Number 1 lies between the defined 0 and 2, so it is within the count and still has
             // no shape.
             loadat("arch");
             uint8_t* s;
             loadat_loadnum(1, &s);
         },
         105, "clue:'loadat_loadnum: undef @-number: 1'"},
        {"load before open", "@0 : 10\n", data,
         [] {
             uint8_t* s;
             loadat_loadnum(0, &s);
         },
         105, "clue:'loadat_loadnum: open not called first'"},
        {"walk before open", "@0 : 10\n", data,
         [] {
             int16_t n;
             loadat_findnext(&n);
         },
         105, "clue:'loadat_findnext: open not called first'"},
        {"a record larger than the heap", "@0 : 10\n", gso(8, false, {{10, {0xFF, 0xFF, 0xFF, 0xFF}}}),
         [] {
             // The record claims 65535 by 65535, over four thousand million pixels. Opening
             // succeeds, and the failure comes only when the shape's memory is requested.
             loadat("arch");
             uint8_t* s;
             loadat_loadnum(0, &s);
         },
         10, "clue:'loadat_loadnum\\(\\): newshape'"},
        {"art list loaded twice", "@0 : 10\n", data,
         [] {
             static artlist list{};
             artlist_load("arch", &list);
             artlist_load("arch", &list);
         },
         105, "clue:'artlist already loaded'"},
    };
    for (const Case& c : cases) {
        // Both files are removed first so that one left by an earlier row cannot hide a
        // missing-file case. A null index or empty data then leaves that file absent.
        std::remove((dir + "/arch.gsk").c_str());
        std::remove((dir + "/arch.gso").c_str());
        if (c.index) write_bytes(dir + "/arch.gsk", bytes_of(c.index));
        if (!c.data.empty()) write_bytes(dir + "/arch.gso", c.data);
        EXPECT_EXIT(
            {
                pc::set_stdout_sink(to_stderr);
                c.action();
            },
            testing::ExitedWithCode(c.code), c.clue)
            << c.name;
    }
}

}  // namespace

// The resource database: the index and its errors, delta coding and the
// signed conversion, placement in expanded and conventional memory, and the
// lock protocol.
#include <cstring>

#include "assets_fixture.h"
#include "pc/ems.h"

using ::testing::ExitedWithCode;

namespace {

// `n` bytes counting up from `first`.
std::vector<uint8_t> ramp(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// The bytes of a locked item (unsigned), or an empty vector.
std::vector<uint8_t> item(db_record* db, uint16_t at) {
    uint32_t length = 0;
    uint8_t* p = db_lock(db, at, &length, 0);
    std::vector<uint8_t> v;
    if (p) v.assign(p, p + length);
    db_unlock(db);
    return v;
}

}  // namespace

class DbTest : public AssetsTest {
protected:
    db_record db{};
    void TearDown() override {
        release(db);
        AssetsTest::TearDown();
    }
};

struct HeaderCase {
    const char* name;
    std::string text;
    int result;
    long position;
};

TEST_F(DbTest, SkipTextHeader) {
    const HeaderCase cases[] = {
        {"short header", "about\x1Arest", 1, 6},
        {"ctrl-z at byte 79", std::string(79, 'h') + "\x1A" + "x", 1, 80},
        {"ctrl-z at byte 80", std::string(80, 'h') + "\x1A" + "x", 0, 0},
        {"no header", "a,@1,0,1,0,0,\r\n", 0, 0},
        {"only ctrl-z", "\x1A", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const HeaderCase& c : cases) {
        std::FILE* f = std::tmpfile();
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        EXPECT_EQ(skip_text_header(f), c.result) << c.name;
        EXPECT_EQ(std::ftell(f), c.position) << c.name;
        std::fclose(f);
    }
}

TEST_F(DbTest, IndexWithGapsPrioritiesAndNames) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("Test items\r\n\x1A\r\na,@3,0,10,0,0,\r\n\r\nb,@1,10,5,1,0,i7\n", ramp(15, 0));
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM | KEEPNAMES), 0);
    ASSERT_TRUE(db.loaded);
    EXPECT_EQ(db.count, 4);
    EXPECT_EQ(db.dbo_length, 15u);
    EXPECT_EQ(db.emm_handle, -1);
    EXPECT_FALSE(db_exists(&db, 0));
    EXPECT_FALSE(db_exists(&db, 2));
    EXPECT_FALSE(db_exists(&db, 4));
    EXPECT_TRUE(db_exists(&db, 1));
    EXPECT_TRUE(db_exists(&db, 3));
    EXPECT_STREQ(db_name(&db, 0), "<unused>");
    EXPECT_STREQ(db_name(&db, 4), "<bad atnum>");
    EXPECT_STREQ(db_name(&db, 1), "b");
    EXPECT_STREQ(db_name(&db, 3), "a");
    EXPECT_EQ(db.entries[1].priority, 7);
    EXPECT_EQ(db.entries[1].coding, 1);
    EXPECT_EQ(db.entries[3].priority, 0);
    EXPECT_EQ(db.entries[3].extra, 0u);
    // Item b is the deltas 10..14: 10, 21, 33, 46, 60.
    EXPECT_EQ(item(&db, 1), (std::vector<uint8_t>{10, 21, 33, 46, 60}));
    EXPECT_EQ(item(&db, 3), ramp(10, 0));
}

TEST_F(DbTest, NamesAreOnlyKeptWhenAsked) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("a,@2,0,1,0,0,x\r\n", {1});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_STREQ(db_name(&db, 2), "<undef>");
    db_record none{};
    EXPECT_STREQ(db_name(&none, 2), "<no atnum>");
    EXPECT_FALSE(db_exists(&none, 2));
    EXPECT_EQ(db_lock(&none, 2, nullptr, 0), nullptr);
}

TEST_F(DbTest, PriorityNumberAfterTheFirstIInTheRest) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    // The name's i is before the sixth comma and does not count; 300 is
    // taken modulo 256; "level i 4" has no digits after its i.
    std::string base = files(
        "item,@1,0,1,0,0,p i300 i9\r\n"
        "x,@2,0,1,0,0,level i 4\r\n"
        "y,@3,0,1,0,0,-i12\r\n",
        {1});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_EQ(db.entries[1].priority, 44);
    EXPECT_EQ(db.entries[2].priority, 4);
    EXPECT_EQ(db.entries[3].priority, 12);
}

struct BadIndex {
    const char* name;
    std::string index;
    int code;
    const char* clue;
};

TEST_F(DbTest, IndexErrorsEndTheProgram) {
    const BadIndex cases[] = {
        {"five commas", "snd,@4,0,1,0,0\r\n", 140, "DB error\nclue:'snd'"},
        {"no @", "x,3,0,1,0,0,\r\n", 140, "clue:'no @'"},
        {"no comma", "just words\r\n", 140, "clue:'just words'"},
        {"dupe", "a,@4,0,1,0,0,\r\nb,@4,0,1,0,0,\r\n", 140, "clue:'dupe @-num'\nclue:4"},
        {"table too big", "a,@2114,0,1,0,0,\r\n", 10, "clue:'dbp->entries'"},
        {"header past byte 80", std::string(81, 'h') + "\x1A\r\na,@1,0,1,0,0,\r\n", 140, "clue:'hhhh"},
    };
    config.ems_kb = 0;
    for (const BadIndex& c : cases) {
        boot();
        emm_initialize();
        std::string base = files(c.index, {1, 2});
        EXPECT_EXIT(db_load(&db, base.c_str(), ATNUM | TRYEMM), ExitedWithCode(c.code), c.clue) << c.name;
    }
}

TEST_F(DbTest, HighestTableLoads) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("a,@2113,0,1,0,0,\r\n", {1});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_EQ(db.count, 2114);
    EXPECT_TRUE(db_exists(&db, 2113));
}

TEST_F(DbTest, FlagAndFileErrors) {
    boot();
    emm_initialize();
    std::string base = files("a,@1,0,1,0,0,\r\n", {1});
    EXPECT_EXIT(db_load(&db, base.c_str(), TRYEMM), ExitedWithCode(140), "clue:'must be ATNUM'");
    EXPECT_EXIT(db_load(&db, base.c_str(), ATNUM), ExitedWithCode(140), "clue:'must be USEEMM'");
    const std::string missing = dir + "/nothing.ext";
    const std::string clue = "file not found\nclue:'db_load: missing file\\(s\\): '" + dir +
                             "/nothing.dbo' or '" + dir + "/nothing.dbk''";
    EXPECT_EXIT(db_load(&db, missing.c_str(), ATNUM | TRYEMM), ExitedWithCode(30), clue);
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | USEEMM), 0);
    EXPECT_EXIT(db_load(&db, base.c_str(), ATNUM | USEEMM), ExitedWithCode(105),
                "clue:'db_load: db already loaded! \\(");
}

TEST_F(DbTest, ExpandedMemoryOnlyWithoutAManagerLoadsNothing) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("a,@1,0,1,0,0,\r\n", {1});
    EXPECT_EQ(db_load(&db, base.c_str(), ATNUM | USEEMM), 1);
    EXPECT_FALSE(db.loaded);
    EXPECT_FALSE(db_exists(&db, 1));
    EXPECT_EQ(db_lock(&db, 1, nullptr, 0), nullptr);
}

// Delta coding and the signed conversion give the same bytes wherever the
// item ends up: in conventional memory, in expanded memory with the whole
// file, and packed into a handle that holds only part of the file.
TEST_F(DbTest, DeltaAndSignedInEveryPlacement) {
    struct Case {
        const char* name;
        uint32_t ems_kb;
        uint32_t flags;
    } cases[] = {
        {"conventional", 0, ATNUM | TRYEMM | TOSIGNED},
        {"whole file in EMS", 1024, ATNUM | TRYEMM | TOSIGNED},
        {"packed in EMS", 16, ATNUM | USEEMM | TOSIGNED},
    };
    // The delta item straddles a page boundary of the file; a 20000-byte
    // filler makes the file larger than one page.
    std::vector<uint8_t> data(20000, 0x80);
    std::vector<uint8_t> deltas = {10, 1, 1, 255};
    std::memcpy(&data[16382], deltas.data(), 4);
    std::string index =
        "delta,@5,16382,4,1,0,i9\r\n"
        "filler,@6,0,20000,0,0,i1\r\n";
    for (const Case& c : cases) {
        config.ems_kb = c.ems_kb;
        boot();
        emm_initialize();
        release(db);
        std::string base = files(index, data);
        ASSERT_EQ(db_load(&db, base.c_str(), c.flags), 0) << c.name;
        uint32_t length = 0;
        int8_t* p = reinterpret_cast<int8_t*>(db_lock(&db, 5, &length, 0));
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(std::vector<int8_t>(p, p + 4), (std::vector<int8_t>{-118, -117, -116, -117})) << c.name;
        db_unlock(&db);
    }
}

TEST_F(DbTest, OtherCodingsAreDropped) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("a,@1,0,1,2,0,\r\nb,@2,0,1,0,0,\r\n", {7});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_FALSE(db_exists(&db, 1));
    EXPECT_TRUE(db_exists(&db, 2));
}

TEST_F(DbTest, ItemsPastTheEndOfTheDataFileAreAbsent) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string base = files("a,@1,0,4,0,0,\r\nb,@2,2,3,0,0,\r\nc,@3,4294967295,1,0,0,\r\n", {1, 2, 3, 4});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_TRUE(db_exists(&db, 1));
    EXPECT_FALSE(db_exists(&db, 2));
    EXPECT_FALSE(db_exists(&db, 3));
}

// With a little conventional memory and no manager, the highest priority is
// placed first and, within a priority, the shortest; the 70,000-byte item is
// never loaded.
TEST_F(DbTest, ConventionalPlacementByPriorityThenLength) {
    config.ems_kb = 0;
    boot();
    emm_initialize();
    std::string index =
        "a,@1,0,3000,0,0,i5\r\n"
        "b,@2,0,1000,0,0,i5\r\n"
        "c,@3,0,5000,0,0,i9\r\n"
        "d,@4,0,200,0,0,\r\n"
        "e,@5,0,70000,0,0,i9\r\n"
        "f,@6,0,1000,0,0,i5\r\n";
    std::string base = files(index, std::vector<uint8_t>(70000, 0x42));
    // Leave 64,000 bytes of reserve plus room for c, b and f with their
    // block headers (32 bytes at most each) and the entry table.
    const uint32_t table = static_cast<uint32_t>(((7 * sizeof(db_entry) + 15) / 16) * 16 + 16);
    const uint32_t room = 64000 + table + 5000 + 1000 + 1000 + 3 * 32 + 100;
    void* filler = farmalloc(farcoreleft() - room - 16);
    ASSERT_NE(filler, nullptr);
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_TRUE(db_exists(&db, 3));
    EXPECT_TRUE(db_exists(&db, 2));
    EXPECT_TRUE(db_exists(&db, 6));
    EXPECT_FALSE(db_exists(&db, 1));  // no room after b and f
    EXPECT_FALSE(db_exists(&db, 4));  // priority 0, no room left
    EXPECT_FALSE(db_exists(&db, 5));  // too long for one block
    EXPECT_GE(farcoreleft(), 64000u);
    farfree(filler);
}

TEST_F(DbTest, WholeFileInExpandedMemory) {
    config.ems_kb = 1024;
    boot();
    emm_initialize();
    std::vector<uint8_t> data = ramp(40000, 0);
    std::string base = files("low,@1,30000,9000,0,0,\r\nhigh,@2,10,100,0,0,i200\r\n", data);
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    EXPECT_EQ(db.emm_pages, 3);
    EXPECT_NE(db.emm_handle, -1);
    // Every item is resident at its file offset, priority 0 included.
    EXPECT_EQ(db.entries[1].state, DB_DEFINED);
    EXPECT_EQ(db.entries[1].offset, 30000u);
    EXPECT_EQ(item(&db, 1), std::vector<uint8_t>(data.begin() + 30000, data.begin() + 39000));
    EXPECT_EQ(item(&db, 2), std::vector<uint8_t>(data.begin() + 10, data.begin() + 110));
    // A lock at an offset inside the item maps the pages around it.
    uint32_t length = 0;
    uint8_t* p = db_lock(&db, 1, &length, 8999);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, data[38999]);
    db_unlock(&db);
}

// A handle too small for the file is filled from the highest priority down;
// with TRYEMM the rest goes to conventional memory, without it the rest is
// dropped.
TEST_F(DbTest, PartialExpandedMemory) {
    std::string index =
        "big,@1,0,12000,0,0,i9\r\n"
        "mid,@2,12000,6000,0,0,i9\r\n"
        "small,@3,18000,3000,0,0,i4\r\n"
        "tiny,@4,21000,1000,0,0,\r\n";
    std::vector<uint8_t> data = ramp(22000, 3);
    for (uint32_t flags : {ATNUM | TRYEMM, ATNUM | USEEMM}) {
        config.ems_kb = 16;
        boot();
        emm_initialize();
        release(db);
        std::string base = files(index, data);
        ASSERT_EQ(db_load(&db, base.c_str(), flags), 0);
        ASSERT_EQ(db.emm_pages, 1);
        // mid (6000) then big (12000 no longer fits) then small, tiny.
        EXPECT_EQ(db.entries[2].offset, 0u);
        EXPECT_EQ(db.entries[2].data, nullptr);
        EXPECT_EQ(db.entries[3].offset, 6000u);
        EXPECT_EQ(db.entries[4].offset, 9000u);
        EXPECT_EQ(db_exists(&db, 1), flags == (ATNUM | TRYEMM));
        if (flags & TRYEMM) {
            EXPECT_NE(db.entries[1].data, nullptr);
            EXPECT_EQ(item(&db, 1), std::vector<uint8_t>(data.begin(), data.begin() + 12000));
        }
        EXPECT_EQ(item(&db, 2), std::vector<uint8_t>(data.begin() + 12000, data.begin() + 18000));
        EXPECT_EQ(item(&db, 4), std::vector<uint8_t>(data.begin() + 21000, data.end()));
    }
}

// When the manager refuses the handle (here: an empty data file asks for no
// pages), the database is left unloaded, its table and names given back.
TEST_F(DbTest, RefusedHandleLeavesNothingLoaded) {
    config.ems_kb = 1024;
    boot();
    emm_initialize();
    std::string base = files("empty,@2,0,0,0,0,\r\n", {});
    const uint32_t before = farcoreleft();
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM | KEEPNAMES), 0);
    EXPECT_FALSE(db.loaded);
    EXPECT_EQ(db.entries, nullptr);
    EXPECT_EQ(db.count, 0);
    EXPECT_EQ(db.emm_handle, -1);
    EXPECT_FALSE(db_exists(&db, 2));
    EXPECT_EQ(farcoreleft(), before);
}

TEST_F(DbTest, LockProtocol) {
    boot();
    emm_initialize();
    std::string base = files("a,@1,0,4,0,0,\r\n", {1, 2, 3, 4});
    ASSERT_EQ(db_load(&db, base.c_str(), ATNUM | TRYEMM), 0);
    uint32_t length = 99;
    EXPECT_EQ(db_lock(&db, 1, &length, 4), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(db.locks, 0);
    EXPECT_EQ(db_lock(&db, 7, &length, 0), nullptr);
    EXPECT_EQ(db_lock(&db, 0, &length, 0), nullptr);
    db_unlock(&db);  // nothing held: nothing changes
    EXPECT_EQ(db.locks, 0);
    uint8_t* p = db_lock(&db, 1, &length, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 4);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(db.locks, 1);
    EXPECT_EXIT(db_lock(&db, 1, nullptr, 0), ExitedWithCode(140), "clue:'locked!'");
    db_unlock(&db);
    EXPECT_EQ(db.locks, 0);
    db.flags = ATNUM;
    EXPECT_EXIT(db_lock(&db, 1, nullptr, 0), ExitedWithCode(140), "clue:'must be USEEMM\\|TRYEMM'");
}

// The handle a database holds is released by the exit clean-up.
static void expect_pages_back() { std::_Exit(pc::ems_free_pages() == pc::ems_total_pages() ? 7 : 8); }

TEST_F(DbTest, ExpandedMemoryIsReleasedAtExit) {
    boot();
    std::string base = files("a,@1,0,4,0,0,\r\n", std::vector<uint8_t>(40000, 1));
    EXPECT_EXIT(
        {
            std::atexit(expect_pages_back);
            emm_initialize();
            db_load(&db, base.c_str(), ATNUM | TRYEMM);
            if (db.emm_handle == -1) std::_Exit(9);
            db_lock(&db, 1, nullptr, 0);  // still locked: a saved mapping is held
            std::exit(0);
        },
        ExitedWithCode(7), "");
}

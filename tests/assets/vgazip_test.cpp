// Saving and restoring screen rectangles with the palette, in memory and
// through a temporary file, on the real machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/vgazip.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/palette.h"
#include "svcs/tick.h"
#include "pc/testing.h"

namespace {

// The fixture gives each test a machine in the 256-colour mode and a private directory for
// temporary files, so a test can tell from the directory listing whether a save went to a file and
// whether that file was removed.
class Vgazip : public ::testing::Test {
protected:
    uint8_t* s = nullptr;
    std::string tmp;
    int polls = 0;
    // The keyboard hook is a lambda without captures, so it can reach the running test's counter
    // only through a static pointer.
    static Vgazip* current;

    void SetUp() override { boot(pc::Config{}); }
    void boot(pc::Config config) {
        char t[] = "/tmp/kestrion-vgazip-test-XXXXXX";
        // A test may boot again with another configuration after SetUp has already booted. The
        // directory is made only the first time, so TearDown has a single one to remove.
        if (tmp.empty()) {
            ASSERT_NE(mkdtemp(t), nullptr);
            tmp = t;
        }
        // The variable goes into the machine's environment, not the host's, and steers the
        // temporary files into the directory that temp_files lists.
        config.environment.push_back("TMPDIR=" + tmp);
        pc::start(config, nullptr);
        kbd_reset_state();
        tick_reset_state();
        REGS r{};
        r.x.ax = 0x13;
        int86(0x10, &r, &r);
        s = video_memory(0xA000);
        current = this;
        polls = 0;
        kbd_hook_add([] { ++current->polls; });
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
    }

    std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp)) names.push_back(e.path().string());
        return names;
    }
    void paint(uint8_t seed) {
        // Two different seeds below 256 give a different value at every pixel, so a pixel that was
        // not restored cannot match by chance.
        for (int i = 0; i < 64000; ++i) s[i] = uint8_t(i * 7 + seed);
    }
    std::vector<uint8_t> palette() {
        std::vector<uint8_t> p(768);
        vga_getdac(p.data(), 256, 0);
        return p;
    }
    void set_palette(uint8_t seed) {
        std::vector<uint8_t> p(768);
        // DAC components have 6 bits, so values are kept below 64 to be read back unchanged.
        for (int i = 0; i < 768; ++i) p[i] = uint8_t((i + seed) % 64);
        vga_setdac(p.data(), 256, 0);
    }
};
Vgazip* Vgazip::current = nullptr;

TEST_F(Vgazip, WholeScreenInMemoryComesBackExactly) {
    paint(1);
    set_palette(5);
    const std::vector<uint8_t> screen_before(s, s + 64000);
    const std::vector<uint8_t> pal_before = palette();
    // The heap rounds a block up to 16 bytes and adds 16 more: 64777 becomes 64784, and the save
    // costs 64800 in all.
    const uint32_t free_before = farcoreleft();
    uint8_t* h = vgazip(0, 0, 320, 200);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], VGAZIP_MEMORY);
    // 777 + 64000 bytes, as the heap counts them.
    EXPECT_EQ(free_before - farcoreleft(), (64777u + 15) / 16 * 16 + 16);
    // The palette starts after the kind byte and eight further bytes, and the pixels follow it at
    // 9 + 768 = 777.
    EXPECT_EQ(std::memcmp(h + 9, pal_before.data(), 768), 0);
    EXPECT_TRUE(temp_files().empty());
    // Polled before rows 0, 21, ... 189.
    EXPECT_EQ(polls, 10);

    paint(99);
    set_palette(40);
    vgazip_restore(h);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 64000), screen_before);
    EXPECT_EQ(palette(), pal_before);
    EXPECT_EQ(farcoreleft(), free_before);
}

TEST_F(Vgazip, NestedRectanglesRestoreInReverseOrder) {
    paint(3);
    const std::vector<uint8_t> before(s, s + 64000);
    uint8_t* outer = vgazip(10, 20, 100, 50);
    std::memset(s, 1, 64000);
    // This saves the 1s that now cover the outer rectangle too. Restoring the outer one first
    // would let these 1s overwrite part of the original picture, so saves must be undone last to
    // first.
    uint8_t* inner = vgazip(40, 30, 30, 10);
    std::memset(s, 2, 64000);
    vgazip_restore(inner);
    EXPECT_EQ(s[30 * 320 + 40], 1);
    EXPECT_EQ(s[29 * 320 + 40], 2);  // outside the inner rectangle
    vgazip_restore(outer);
    for (int y = 20; y < 70; ++y)
        for (int x = 10; x < 110; ++x) ASSERT_EQ(s[y * 320 + x], before[y * 320 + x]) << x << "," << y;
    // The row just above and the column just right of the rectangle keep the 2s, which shows that
    // the restore stops at its edges.
    EXPECT_EQ(s[19 * 320 + 10], 2);
    EXPECT_EQ(s[20 * 320 + 110], 2);
}

TEST_F(Vgazip, WithoutRoomToSpareTheSaveGoesToAPrivateTemporaryFile) {
    // Room for the block but not for the 32,000 bytes after it.
    const uint32_t block = (777 + 100 * 50 + 15) / 16 * 16 + 16;
    boot([&] {
        pc::Config c;
        c.heap_bytes = 400000;
        return c;
    }());
    // The block takes 5808 bytes, so a little under 25,808 stay free: enough for the block itself,
    // but only about 20,000 would remain after it, less than the 32,000 wanted.
    void* filler = farmalloc(farcoreleft() - block - 20000);
    ASSERT_NE(filler, nullptr);
    paint(7);
    set_palette(9);
    const std::vector<uint8_t> before(s, s + 64000);
    const std::vector<uint8_t> pal = palette();
    uint8_t* h = vgazip(5, 6, 100, 50);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], VGAZIP_FILE);
    // In a file handle the kind byte is followed by the path as a zero-terminated string.
    const std::string path(reinterpret_cast<char*>(h + 1));
    const std::vector<std::string> files = temp_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file has no kind byte, so its header is 776 bytes where the memory block has 777.
    EXPECT_EQ(st.st_size, 776 + 100 * 50);
    // The file: x, y, w, h, the palette, then the pixels.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(776 + 5000);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{5, 0, 6, 0, 100, 0, 50, 0}));
    EXPECT_EQ(std::memcmp(bytes.data() + 8, pal.data(), 768), 0);
    EXPECT_EQ(bytes[776], before[6 * 320 + 5]);
    // Rows are packed at the rectangle's width, not the screen's, so the second row starts 100
    // bytes after the first.
    EXPECT_EQ(bytes[776 + 100], before[7 * 320 + 5]);

    paint(50);
    set_palette(1);
    vgazip_restore(h);
    for (int y = 6; y < 56; ++y)
        for (int x = 5; x < 105; ++x) ASSERT_EQ(s[y * 320 + x], before[y * 320 + x]) << x << "," << y;
    EXPECT_EQ(palette(), pal);
    // Restoring also deletes the file.
    EXPECT_TRUE(temp_files().empty());
    farfree(filler);
}

TEST_F(Vgazip, AVanishedTemporaryFileDrawsNothingAndStillReleasesTheHandle) {
    // With under 20,000 bytes free even a 10 x 10 save goes to a file.
    void* filler = farmalloc(farcoreleft() - 20000);
    ASSERT_NE(filler, nullptr);
    paint(1);
    uint8_t* h = vgazip(0, 0, 10, 10);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h[0], VGAZIP_FILE);
    ASSERT_EQ(std::remove(reinterpret_cast<char*>(h + 1)), 0);
    paint(2);
    set_palette(3);
    const std::vector<uint8_t> screen(s, s + 64000), pal = palette();
    const uint32_t free_before = farcoreleft();
    vgazip_restore(h);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 64000), screen);
    EXPECT_EQ(palette(), pal);
    // The handle's own memory must be released although nothing could be read back.
    EXPECT_GT(farcoreleft(), free_before);
    farfree(filler);
}

TEST_F(Vgazip, NoTemporaryFileMeansNoSave) {
    void* filler = farmalloc(farcoreleft() - 20000);
    // The directory does not exist, so no file can be created. The call then returns null and must
    // give back whatever it took from the heap.
    pc::dos_setenv("TMPDIR", (tmp + "/missing").c_str());
    const uint32_t free_before = farcoreleft();
    EXPECT_EQ(vgazip(0, 0, 10, 10), nullptr);
    EXPECT_EQ(farcoreleft(), free_before);
    vgazip_restore(nullptr);
    farfree(filler);
}

TEST_F(Vgazip, AnEmptyRectangleStillSavesThePalette) {
    set_palette(11);
    const std::vector<uint8_t> pal = palette();
    // No pixels are saved, yet the handle is not null, because it still carries the palette.
    uint8_t* h = vgazip(160, 100, 0, 0);
    ASSERT_NE(h, nullptr);
    set_palette(30);
    vgazip_restore(h);
    EXPECT_EQ(palette(), pal);
}

TEST_F(Vgazip, ARectangleOffTheScreenNeverReachesPastIt) {
    // The file's figures come from outside: a rectangle that runs off the
    // screen restores only what lies on it.
    std::string path = tmp + "/forged";
    // These are the words x = 0x0130 = 304, y = 0xC6 = 198, and a width and height of 65535.
    std::vector<uint8_t> bytes = {0x30, 0x01, 0xC6, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.resize(776, 0);
    // The second row starts 65,535 pixel bytes in, so 70,000 bytes are enough to cover its 16
    // visible pixels as well. The file ends before a third row.
    bytes.resize(776 + 70000, 0x5A);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::memset(s, 0, 64000);
    // The handle is built by hand on the far heap because the restore releases it.
    uint8_t* h = static_cast<uint8_t*>(farmalloc(1 + path.size() + 1));
    h[0] = VGAZIP_FILE;
    std::memcpy(h + 1, path.c_str(), path.size() + 1);
    vgazip_restore(h);
    // x 304, y 198: the 16 x 2 corner is written, nothing wraps round.
    EXPECT_EQ(s[198 * 320 + 304], 0x5A);
    EXPECT_EQ(s[199 * 320 + 319], 0x5A);
    EXPECT_EQ(s[198 * 320 + 303], 0);
    EXPECT_EQ(s[0], 0);
    EXPECT_TRUE(temp_files().empty());
}

}  // namespace

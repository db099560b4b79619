// Bitmap shape operations between shapes and with the 256-colour screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/vgashap.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/target.h"

namespace {

// A shape of w x h whose pixel (x, y) is f(x, y).
template <typename F>
std::vector<uint8_t> shape(int w, int h, F f) {
    // The layout is the width and the height as little-endian 16-bit words, then one byte per
    // pixel, row by row. A 10 x 6 shape takes 4 + 60 = 64 bytes, and its pixel (3, 2) is byte 4 +
    // 2 * 10 + 3 = 27.
    std::vector<uint8_t> s(4 + w * h);
    s[0] = uint8_t(w);
    s[1] = uint8_t(w >> 8);
    s[2] = uint8_t(h);
    s[3] = uint8_t(h >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s[4 + y * w + x] = uint8_t(f(x, y));
    return s;
}
// The row stride comes from the shape's own header, so a wrong width there spoils every row after
// the first. The coordinates are not checked.
uint8_t at(const std::vector<uint8_t>& s, int x, int y) { return s[4 + y * vgashap_width(s.data()) + x]; }

// Each test gets a fresh machine in the 320 x 200 mode. The drawing target is reset as well,
// because one test points it at a buffer of its own.
class Shapes : public ::testing::Test {
protected:
    uint8_t* screen = nullptr;
    void SetUp() override {
        pc::start(pc::Config{}, nullptr);
        kbd_reset_state();
        vgaprn_target_reset();
        REGS r{};
        r.x.ax = 0x13;
        int86(0x10, &r, &r);
        screen = video_memory(0xA000);
        ASSERT_NE(screen, nullptr);
    }
    uint8_t px(int x, int y) const { return screen[y * 320 + x]; }
};

TEST_F(Shapes, SizeDuplicateAndCopy) {
    EXPECT_EQ(vgashap_size(10, 6), 64);
    auto s = shape(10, 6, [](int x, int y) { return x + 10 * y; });
    uint8_t* d = vgashap_duplicate(s.data());
    // A duplicate has the size of the source but holds only zeros, header included, so the caller
    // must fill in the width and height itself.
    EXPECT_EQ(std::vector<uint8_t>(d, d + s.size()), std::vector<uint8_t>(s.size(), 0));
    uint8_t* c = vgashap_copy(s.data());
    EXPECT_EQ(std::vector<uint8_t>(c, c + s.size()), s);
    // Both results lie on the far heap and belong to the caller.
    farfree(d);
    farfree(c);
}

TEST_F(Shapes, TrimCutsTheMargins) {
    auto s = shape(10, 6, [](int x, int y) { return x + 10 * y; });
    std::vector<uint8_t> d(64, 0xEE);
    // The amounts are left, top, right and bottom: 10 - 2 - 3 leaves 5 columns and 6 - 1 - 1
    // leaves 4 rows. Pixel (0, 0) of the result is therefore (2, 1) of the source.
    vgashap_trim(s.data(), d.data(), 2, 1, 3, 1);
    EXPECT_EQ(vgashap_width(d.data()), 5);
    EXPECT_EQ(vgashap_height(d.data()), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(d, x, y), at(s, x + 2, y + 1));
    // Negative amounts count as 0.
    vgashap_trim(s.data(), d.data(), -4, -1, 0, 5);
    EXPECT_EQ(vgashap_width(d.data()), 10);
    EXPECT_EQ(vgashap_height(d.data()), 1);
    EXPECT_EQ(at(d, 9, 0), 9);
}

TEST_F(Shapes, TrimBelowOnePixelEndsTheProgramAfterAKey) {
    auto s = shape(4, 4, [](int, int) { return 1; });
    std::vector<uint8_t> d(64);
    // Taking 2 from both sides of 4 columns leaves 0, hence "0/4". The queued key answers the wait
    // before the exit, and the sink sends the program's output to stderr because that is where
    // EXPECT_EXIT looks for the message.
    EXPECT_EXIT(
        {
            pc::set_stdout_sink([](const char* t, size_t n) { std::fwrite(t, 1, n, stderr); });
            kbd_unget(13);
            vgashap_trim(s.data(), d.data(), 2, 0, 2, 0);
        },
        testing::ExitedWithCode(105), "shape trimmed below 1 pixel: 0/4");
}

TEST_F(Shapes, BlitSkipsZeroPixelsAndPositionsOutsideTheTarget) {
    auto src = shape(3, 3, [](int x, int y) { return 1 + x + 3 * y; });
    src[4 + 4] = 0;  // the centre pixel is transparent
    // At (-1, -1) the transparent centre falls on target pixel (0, 0), which keeps its 50, while
    // the 6 to its right lands on (1, 0). Zero is tested before the map is applied: otherwise the
    // mapped case would show map[0] = 100 in the centre instead of 50.
    struct Case {
        int16_t x, y;
        bool mapped;
        std::vector<uint8_t> want;  // the 4 x 4 target, row by row
    } const cases[] = {
        {-1, -1, false, {50, 6, 50, 50, 8, 9, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}},
        {2, 2, false, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 1, 2, 50, 50, 4, 50}},
        {0, 0, true, {101, 102, 103, 50, 104, 50, 106, 50, 107, 108, 109, 50, 50, 50, 50, 50}},
        {4, 0, false, std::vector<uint8_t>(16, 50)},
    };
    std::vector<uint8_t> map(256);
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(100 + i);
    for (const Case& c : cases) {
        auto dst = shape(4, 4, [](int, int) { return 50; });
        vgashap_blit(dst.data(), src.data(), c.x, c.y, c.mapped ? map.data() : nullptr);
        EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 4, dst.end()), c.want) << c.x << "," << c.y;
    }
}

TEST_F(Shapes, DrawTransparentDrawEraseAndGrab) {
    // A period of 251 does not divide the row length, so neighbouring rows differ and a read from
    // the wrong row is noticed.
    for (int i = 0; i < 64000; ++i) screen[i] = uint8_t(i % 251);
    const std::vector<uint8_t> before(screen, screen + 64000);
    // The zeros lie at (0, 0), (3, 0), (2, 1), (1, 2) and (4, 2); the other pixels are 40 to 44.
    auto s = shape(5, 3, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 40 + x; });

    // Grab then draw at the same place leaves the screen as it was.
    std::vector<uint8_t> g(4 + 5 * 3);
    vgashap_grab(100, 50, 5, 3, g.data());
    EXPECT_EQ(vgashap_width(g.data()), 5);
    EXPECT_EQ(at(g, 4, 2), before[52 * 320 + 104]);
    vgashap_draw(100, 50, g.data());
    EXPECT_EQ(std::vector<uint8_t>(screen, screen + 64000), before);

    // An all-zero shape drawn transparent changes nothing.
    auto zero = shape(5, 3, [](int, int) { return 0; });
    vgashap_drawt(100, 50, zero.data());
    EXPECT_EQ(std::vector<uint8_t>(screen, screen + 64000), before);
    vgashap_draw(100, 50, nullptr);

    vgashap_draw(10, 20, s.data());
    vgashap_drawt(100, 50, s.data());
    vgashap_erase(200, 60, s.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // A plain draw copies zeros too, a transparent draw leaves the background under them,
            // and an erase writes 0 just where the shape is not zero.
            const uint8_t v = at(s, x, y);
            EXPECT_EQ(px(10 + x, 20 + y), v);
            EXPECT_EQ(px(100 + x, 50 + y), v != 0 ? v : before[(50 + y) * 320 + 100 + x]);
            EXPECT_EQ(px(200 + x, 60 + y), v != 0 ? 0 : before[(60 + y) * 320 + 200 + x]);
        }
    EXPECT_EQ(px(15, 20), before[20 * 320 + 15]);
}

TEST_F(Shapes, ShapesAtTheScreenEdgesStayOnIt) {
    // The 32 bytes behind the 20 x 10 target are guards that must still hold 0xAA after the
    // clipped calls.
    std::vector<uint8_t> target(20 * 10 + 32, 0xAA);
    vgaprn_target = target.data();
    vgaprn_target_width = 20;
    vgaprn_target_height = 10;
    auto s = shape(8, 8, [](int, int) { return 5; });
    // Only the shape's first 4 columns and 4 rows fit here, ending at the target's last byte, 9 *
    // 20 + 19 = 199.
    vgashap_draw(16, 6, s.data());
    vgashap_drawt(-4, -4, s.data());
    vgashap_erase(30, 30, s.data());
    std::vector<uint8_t> g(4 + 64);
    vgashap_grab(16, 6, 8, 8, g.data());
    for (size_t i = 200; i < target.size(); ++i) ASSERT_EQ(target[i], 0xAA) << i;
    EXPECT_EQ(target[9 * 20 + 19], 5);
    EXPECT_EQ(target[0], 5);
    EXPECT_EQ(at(g, 0, 0), 5);
    EXPECT_EQ(at(g, 7, 7), 0);  // off the target: grabbed as 0
}

}  // namespace

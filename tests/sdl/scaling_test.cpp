// The window's three scalings of the 640 x 480 picture on a 1920 x 1080
// fullscreen, drawn into the window's own pixels under SDL's dummy display:
// where the picture goes, and how wide its one-pixel lines come out, each
// measured at ten places.  Integer draws every line two pixels wide; fit
// (nearest pixels at 2.25) two or three by turns; sharp two and a quarter
// everywhere, as a whole multiple smoothed, so that every line has the same
// width within one blended pixel.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl/sdl_video.h"

namespace {

struct Measured {
    pc::Rect area;                   // the window's pixels that are not black
    std::vector<double> coverage;    // a line's width in pixels' worth of light
    std::vector<int> lit;            // and in pixels with any light at all
};

// One-pixel white lines on black: columns at x = 37 + 61 i, rows at
// y = 29 + 45 i (i = 0 .. 9), so that they fall at ten different phases of
// the scale.
pc::Picture lines() {
    pc::Picture p;
    p.width = 640;
    p.height = 480;
    p.rgb.assign(size_t(640 * 480), 0);
    for (int i = 0; i < 10; ++i) {
        for (int y = 0; y < 480; ++y) p.rgb[size_t(y * 640 + 37 + 61 * i)] = 0xFFFFFF;
        for (int x = 0; x < 640; ++x) p.rgb[size_t((29 + 45 * i) * 640 + x)] = 0xFFFFFF;
    }
    return p;
}

Measured draw(host::Scaling scaling) {
    Measured m;
    SDL_Window* w = SDL_CreateWindow("scaling", 0, 0, 1920, 1080, SDL_WINDOW_HIDDEN);
    EXPECT_NE(w, nullptr) << SDL_GetError();
    if (!w) return m;
    host::Screen screen;
    std::string error;
    EXPECT_TRUE(screen.open(w, "software", error)) << error;
    screen.set_scaling(scaling);
    screen.set_fullscreen(true);
    const pc::Picture picture = lines();
    screen.upload(picture, pc::Rect{0, 0, 640, 480});
    screen.flip();
    SDL_Surface* s = SDL_GetWindowSurface(w);
    EXPECT_NE(s, nullptr);
    if (!s) return m;
    SDL_LockSurface(s);
    auto level = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch) + size_t(x) * 4, 4);
        uint8_t r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return int(g);
    };
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; y += 1)
        for (int x = 0; x < s->w; x += 1)
            if (level(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    m.area = pc::Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    // Each column line across a row between two row lines, each row line
    // down a column between two column lines.
    const double sx = double(m.area.w) / 640, sy = double(m.area.h) / 480;
    // The light across a line from `from` to `to`, along a row (`across`)
    // or down a column, at `at`.
    auto measure = [&](bool across, int at, int from, int to) {
        double sum = 0;
        int n = 0;
        for (int i = from; i <= to; ++i) {
            const int v = across ? level(i, at) : level(at, i);
            sum += v / 255.0;
            n += v > 0;
        }
        m.coverage.push_back(sum);
        m.lit.push_back(n);
    };
    for (int i = 0; i < 10; ++i)
        measure(true, m.area.y + int((29 + 45 * (i % 9) + 20) * sy), m.area.x + int((37 + 61 * i - 3) * sx),
                m.area.x + int((37 + 61 * i + 3) * sx));
    for (int i = 0; i < 10; ++i)
        measure(false, m.area.x + int((37 + 61 * (i % 9) + 30) * sx), m.area.y + int((29 + 45 * i - 3) * sy),
                m.area.y + int((29 + 45 * i + 3) * sy));
    SDL_UnlockSurface(s);
    screen.close();
    SDL_DestroyWindow(w);
    return m;
}

class Scaling : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(Scaling, FullscreenAt1920x1080) {
    const struct {
        host::Scaling scaling;
        pc::Rect area;
        double least, most;  // of the widths in light
        double spread;       // the most they may differ by
    } cases[] = {
        {host::Scaling::Integer, {320, 60, 1280, 960}, 2, 2, 0},
        {host::Scaling::Fit, {240, 0, 1440, 1080}, 2, 3, 1},
        {host::Scaling::Sharp, {240, 0, 1440, 1080}, 2.1, 2.4, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.scaling));
        const Measured m = draw(c.scaling);
        EXPECT_EQ(m.area.x, c.area.x);
        EXPECT_EQ(m.area.y, c.area.y);
        EXPECT_EQ(m.area.w, c.area.w);
        EXPECT_EQ(m.area.h, c.area.h);
        ASSERT_EQ(m.coverage.size(), 20u);
        const auto [lo, hi] = std::minmax_element(m.coverage.begin(), m.coverage.end());
        EXPECT_GE(*lo, c.least - 0.05);
        EXPECT_LE(*hi, c.most + 0.05);
        EXPECT_LE(*hi - *lo, c.spread + 0.05);
        const auto [few, many] = std::minmax_element(m.lit.begin(), m.lit.end());
        EXPECT_LE(*many - *few, 1);  // within one blended pixel
    }
    // Fit does draw lines two and three pixels wide: the measure sees it.
    const Measured fit = draw(host::Scaling::Fit);
    const auto [lo, hi] = std::minmax_element(fit.coverage.begin(), fit.coverage.end());
    EXPECT_GE(*hi - *lo, 0.95);
}

TEST(SharpTaps, WholeMultiplesThenOneSmoothStep) {
    // 640 over 1440 at a factor of 2: a prescaled 1280, then 1.125.
    const std::vector<host::ScaleTap> taps = host::sharp_taps(1440, 640, 2);
    ASSERT_EQ(taps.size(), 1440u);
    for (size_t x = 0; x < taps.size(); ++x) {
        const host::ScaleTap& t = taps[x];
        EXPECT_TRUE(t.second == t.first || t.second == t.first + 1) << x;
        EXPECT_TRUE(t.weight >= 0 && t.weight < 256) << x;
        if (t.second == t.first) {
            EXPECT_EQ(t.weight, 0) << x;
        }
    }
    EXPECT_EQ(taps.front().first, 0);
    EXPECT_EQ(taps.back().first, 639);
    // At a factor that fills the view exactly, nothing is blended.
    for (const host::ScaleTap& t : host::sharp_taps(1280, 640, 2)) EXPECT_EQ(t.weight, 0);
}

}  // namespace

// In a window of one, two or four times the picture, or of no whole
// multiple, the picture goes up by nearest pixels, whole or in parts: every
// pixel of the view is the picture's pixel it stands over, whichever path
// drew it.
TEST_F(Scaling, NearestPixelsInEveryPathAndPart) {
    const struct {
        int w, h;
    } windows[] = {{640, 480}, {1280, 960}, {2560, 1920}, {1000, 750}};
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (const auto& win : windows) {
        SCOPED_TRACE(win.w);
        SDL_Window* w = SDL_CreateWindow("scaling", 0, 0, win.w, win.h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(w, nullptr) << SDL_GetError();
        host::Screen screen;
        std::string error;
        ASSERT_TRUE(screen.open(w, "software", error)) << error;
        screen.set_scaling(host::Scaling::Fit);
        pc::Picture picture;
        picture.width = 640;
        picture.height = 480;
        picture.rgb.resize(size_t(640) * 480);
        for (uint32_t& p : picture.rgb) p = next() & 0xFFFFFF;
        screen.upload(picture, pc::Rect{0, 0, 640, 480});
        screen.flip();
        // Then parts of 8 x 8 tiles and runs of them, each changed first.
        for (int i = 0; i < 20; ++i) {
            const pc::Rect part{int(next() % 70) * 8, int(next() % 55) * 8, 8 * int(1 + next() % 10), 8 * int(1 + next() % 5)};
            for (int y = part.y; y < part.y + part.h; ++y)
                for (int x = part.x; x < part.x + part.w; ++x) picture.rgb[size_t(y) * 640 + size_t(x)] = next() & 0xFFFFFF;
            screen.upload(picture, part);
        }
        screen.flip();
        SDL_Surface* s = SDL_GetWindowSurface(w);
        ASSERT_NE(s, nullptr);
        const pc::Rect v = host::screen_view(s->w, s->h, true);
        SDL_LockSurface(s);
        int wrong = 0;
        for (int y = v.y; y < v.y + v.h && wrong < 5; ++y)
            for (int x = v.x; x < v.x + v.w && wrong < 5; ++x) {
                uint32_t got = 0;
                std::memcpy(&got, static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch) + size_t(x) * 4, 4);
                uint8_t r, g, b;
                SDL_GetRGB(got, s->format, &r, &g, &b);
                const int px = int(int64_t(x - v.x) * 640 / v.w), py = int(int64_t(y - v.y) * 480 / v.h);
                const uint32_t want = picture.rgb[size_t(py) * 640 + size_t(px)];
                if ((uint32_t(r) << 16 | uint32_t(g) << 8 | b) != want) {
                    ADD_FAILURE() << "at " << x << "," << y;
                    ++wrong;
                }
            }
        SDL_UnlockSurface(s);
        screen.close();
        SDL_DestroyWindow(w);
    }
}

// Where the picture goes in the window: whole multiples of 640 x 480 by
// default, the largest 4:3 area with `fit`, always centred; and the largest
// window scale a desktop shows.
#include <gtest/gtest.h>

#include "host/common/view.h"

namespace {

TEST(View, IntegerAndFit) {
    struct Case {
        int w, h;
        bool fit;
        int x, y, vw, vh;
    } cases[] = {
        {640, 480, false, 0, 0, 640, 480},       {1280, 960, false, 0, 0, 1280, 960},
        {1279, 960, false, 319, 240, 640, 480},  // one pixel short of 2x: 1x, centred
        {1920, 1080, false, 320, 60, 1280, 960}, // a desktop: letterboxed, centred
        {1920, 1080, true, 240, 0, 1440, 1080},  {1000, 1000, true, 0, 125, 1000, 750},
        {2560, 1440, false, 320, 0, 1920, 1440}, {400, 300, false, 0, 0, 400, 300},  // below 1x: fit after all
        {641, 481, true, 0, 0, 640, 480},        {0, 480, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const pc::Rect v = host::screen_view(c.w, c.h, c.fit);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.fit ? " fit" : " integer"));
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.w, c.vw);
        EXPECT_EQ(v.h, c.vh);
        if (v.w > 0) {
            EXPECT_EQ(v.w * 3, v.h * 4);
        }
    }
}

TEST(View, LargestScale) {
    EXPECT_EQ(host::largest_scale(1920, 1080), 2);
    EXPECT_EQ(host::largest_scale(3840, 2160), 4);
    EXPECT_EQ(host::largest_scale(800, 600), 1);
    EXPECT_EQ(host::largest_scale(320, 200), 1);  // never below 1
}

}  // namespace

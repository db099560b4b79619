// Player shots: the intersection test, a shot's life, its hits on ring
// segments and on the core, and the test that hunters run against shots.
#include "../common/game_fixture.h"

namespace {

// Shots are written straight into their slots, which gives a test exact control of slot, position
// and life without going through shot_fire.
class ShotsTest : public QuietWave {
protected:
    // Takes pixels and stores 1/32 pixel units in 16 bits, so coordinates must stay below 1024.
    void put_shot(int i, int px, int py, int16_t vx, int16_t vy, int8_t life = 50) {
        shots[i] = Shot{1, life, static_cast<int16_t>(px * 32), static_cast<int16_t>(py * 32), vx, vy};
    }
    // Clears the chords along with the strengths, so that only segments a test sets up itself can
    // stop a shot.
    void no_rings() {
        std::memset(ring_strength, 0, sizeof ring_strength);
        std::memset(segment_line, 0, sizeof segment_line);
    }
};

TEST(SegmentsIntersect, Cases) {
    struct {
        const char* name;
        int16_t c[8];
        int result;
        int16_t x, y;  // meeting point when result is 1
    } cases[] = {
        {"crossing", {0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5},
        {"rounded meeting point", {0, 0, 3, 1, 0, 1, 3, 0}, 1, 2, 1},
        {"touching end points", {0, 0, 10, 0, 10, 0, 10, 10}, 1, 10, 0},
        {"T not reaching", {0, 0, 10, 0, 5, 1, 5, 10}, 0, 0, 0},
        {"parallel", {0, 0, 10, 0, 0, 5, 10, 5}, 0, 0, 0},
        {"parallel diagonals, boxes overlap", {0, 0, 10, 10, 6, 0, 10, 4}, 0, 0, 0},
        {"collinear overlapping", {0, 0, 10, 0, 5, 0, 15, 0}, 2, 0, 0},
        {"collinear apart", {0, 0, 4, 0, 6, 0, 9, 0}, 0, 0, 0},
        {"reversed second segment", {0, 0, 10, 10, 10, 0, 0, 10}, 1, 5, 5},
        {"large coordinates", {-30000, -30000, 30000, 30000, -30000, 30000, 30000, -30000}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        int16_t x = -1, y = -1;
        const int* dummy = nullptr;
        (void)dummy;
        EXPECT_EQ(segments_intersect(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7],
                                     &x, &y),
                  c.result)
            << c.name;
        if (c.result == 1) {
            EXPECT_EQ(x, c.x) << c.name;
            EXPECT_EQ(y, c.y) << c.name;
        }
        // Both output pointers may be null, and the result must not depend on them.
        EXPECT_EQ(segments_intersect(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7],
                                     nullptr, nullptr),
                  c.result)
            << c.name << " without outputs";
    }
}

// After update k the shot stands at 100 + 10 * (k - 1): the first update shows it at the firing
// point, the 49th at 580, and the 50th ends it and erases its picture.
TEST_F(ShotsTest, LifeOfAShotFromAShipAtRest) {
    shot_fire(100 * 32, 100 * 32, 320, 0);
    for (int k = 1; k <= 49; ++k) {
        shots_update();
        ASSERT_EQ(shots_active, 1) << "update " << k;
        const int x = 100 + 10 * (k - 1);
        ASSERT_EQ(shots[0].x, x * 32);
        ASSERT_TRUE(pixel(x + 2, 100)) << "update " << k;
        // The diamond has 8 lit pixels, so a higher count would mean that an earlier position was
        // left on the screen.
        ASSERT_EQ(lit_count(), 8) << "the old diamond must be gone";
    }
    EXPECT_EQ(shots[0].x, 580 * 32);  // 480 pixels ahead
    shots_update();
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(shots_active, 0);
    EXPECT_EQ(lit_count(), 0);
}

TEST_F(ShotsTest, AtMostThreeInFlight) {
    for (int i = 0; i < 3; ++i) shot_fire(100 * 32, static_cast<int16_t>((50 + 20 * i) * 32), 320, 0);
    shots_update();
    ASSERT_EQ(shots_active, 3);
    const Shot before[3] = {shots[0], shots[1], shots[2]};
    // With three shots in flight this call must do nothing, so the slots are compared byte by
    // byte.
    shot_fire(100 * 32, 150 * 32, 0, 320);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&shots[i], &before[i], sizeof(Shot)), 0);
    // A slot freed in flight is not taken before an update counts it free.
    shots[1].active = 0;
    max_shots = 3;
    // shot_fire goes by shots_active, which still says 3 because only shots_update counts again.
    // The empty slot alone is not enough.
    shot_fire(100 * 32, 150 * 32, 0, 320);
    EXPECT_EQ(shots[1].active, 0);
}

// A shot crossing chords: which segment takes the hit.
TEST_F(ShotsTest, FirstSegmentInRingThenSegmentOrderTakesTheHit) {
    no_rings();
    // A shot from x 250 to 260 along row 240; three chords cross its path,
    // two of ring 2 meeting on it and one of ring 1.
    ring_strength[2][3] = ring_strength[2][4] = ring_strength[1][0] = 1;
    // The ring 1 chord at column 252 is the first on the shot's way, yet ring 2 at 255 takes the
    // hit: the order of testing decides, not the distance. Segments 3 and 4 both touch the path at
    // (255, 240), and the lower index wins.
    segment_line[2][3] = {255, 230, 255, 240};
    segment_line[2][4] = {255, 240, 255, 250};
    segment_line[1][0] = {252, 230, 252, 250};
    put_shot(0, 250, 240, 320, 0);
    shots_update();
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(ring_strength[2][3], 0);
    EXPECT_EQ(ring_strength[2][4], 1);
    EXPECT_EQ(ring_strength[1][0], 1);
    EXPECT_EQ(score, 25);
    int sparks = 0;
    for (const Object& o : objects)
        if (o.type == OBJ_SPARK) {
            ++sparks;
            EXPECT_EQ(o.x, 255 * 32);  // the chord's midpoint
            EXPECT_EQ(o.y, 235 * 32);
            EXPECT_EQ(o.timer, 8);
        }
    EXPECT_EQ(sparks, 1);
    EXPECT_EQ(lit_count(), 0) << "a shot that hits is not drawn";
}

TEST_F(ShotsTest, DoubleSegmentTakesTwoHitsForTenAndTwentyFive) {
    std::memset(ring_strength, 2, sizeof ring_strength);
    fortress_update();  // draws the rings and records their chords
    // The rings are not updated between the shots, so both meet the same chord: 10 points for the
    // first hit, 25 for the second.
    for (int shot = 0; shot < 2; ++shot) {
        put_shot(0, 250, 240, 320, 0);
        shots_update();
        EXPECT_EQ(shots[0].active, 0);
    }
    EXPECT_EQ(score, 35);
    int gone = 0, chipped = 0;
    for (int k = 0; k < 16; ++k) {
        gone += ring_strength[2][k] == 0;
        chipped += ring_strength[2][k] == 1;
    }
    // Had the second shot met another segment, two would be left chipped and none gone.
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(chipped, 0);
}

TEST_F(ShotsTest, ShotThroughAGapHitsTheCore) {
    no_rings();
    // Steps of 10 pixels take the shot by 300 to 310. The core begins at column 303, so only the
    // second step hits.
    put_shot(0, 290, 240, 320, 0);
    shots_update();
    EXPECT_EQ(shots[0].active, 1) << "30 pixels out is outside the core";
    EXPECT_EQ(fortress_destroyed_flag, 0);
    shots_update();  // to 310: inside the 35 x 35 core
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(fortress_destroyed_flag, 1);
}

// The core reaches 17 pixels each way from (320, 240): columns 303 to 337 and rows 223 to 257,
// edges included. The shots have no speed, so the position given is the one tested.
TEST_F(ShotsTest, CoreIsASquareOf35Pixels) {
    struct {
        int px, py;
        bool hit;
    } cases[] = {{302, 240, false}, {303, 240, true}, {337, 257, true}, {338, 240, false},
                 {320, 223, true},  {320, 222, false}};
    for (const auto& c : cases) {
        no_rings();
        // A hit leaves this flag set, which would make the next case look like a hit too.
        fortress_destroyed_flag = 0;
        put_shot(0, c.px, c.py, 0, 0);
        shots_update();
        EXPECT_EQ(fortress_destroyed_flag != 0, c.hit) << c.px << "," << c.py;
    }
}

TEST_F(ShotsTest, WrappingShotHitsNothing) {
    no_rings();
    // The box is widened so that it cannot rule out the hit before the wrap is considered.
    ring_box_xmin = 0;  // a box over the whole screen
    ring_box_xmax = 639;
    ring_box_ymin = 0;
    ring_box_ymax = 479;
    ring_strength[2][0] = 1;
    segment_line[2][0] = {300, 0, 300, 479};  // across the line from edge to edge
    put_shot(0, 625, 100, 160, 0);            // to 630: past the edge, wraps to 14
    // The step from 625 to 630 wraps to 14. Taken as a line from old to new position, it would
    // cross the chord at column 300.
    shots_update();
    EXPECT_EQ(shots[0].active, 1);
    EXPECT_EQ(shots[0].x, 630 * 32 - WORLD_X_SPAN);
    EXPECT_EQ(ring_strength[2][0], 1);
    EXPECT_TRUE(pixel(14 + 2, 100));
}

// On this same path a shot is stopped by ring 2 while the fortress stands; with the flag set it
// must fly on and score nothing.
TEST_F(ShotsTest, NoRingTestsAfterTheFall) {
    std::memset(ring_strength, 1, sizeof ring_strength);
    fortress_update();
    fortress_destroyed_flag = 1;
    put_shot(0, 250, 240, 320, 0);
    shots_update();
    EXPECT_EQ(shots[0].active, 1);
    EXPECT_EQ(score, 0);
}

TEST_F(ShotsTest, HunterHitTest) {
    put_shot(0, 100, 100, 0, 0);
    put_shot(1, 200, 200, 0, 0);
    // The limit is 10 pixels, 320 units, on each axis by itself and exclusive: 320 misses, while
    // 319 on both axes hits. The hit has to stay the last case, since the checks after the loop
    // read the life it leaves.
    struct {
        int dx, dy, hit;
    } cases[] = {{320, 0, 0}, {0, -320, 0}, {319, -319, 1}};
    for (const auto& c : cases) {
        shots[0].life = 50;
        EXPECT_EQ(shot_hit_test(static_cast<int16_t>(100 * 32 + c.dx),
                                static_cast<int16_t>(100 * 32 + c.dy)),
                  c.hit)
            << c.dx << "," << c.dy;
    }
    // A hit only sets the life to 0. The slot stays active until shots_update ends the shot.
    EXPECT_EQ(shots[0].life, 0);
    EXPECT_EQ(shots[0].active, 1) << "ends in its next update";
    EXPECT_EQ(shots[1].life, 50);
    shots_update();
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(shots[1].active, 1);
}

// Slots 0 and 2 are filled with a gap between them, so stopping at the first empty slot would
// leave a shot flying.
TEST_F(ShotsTest, ExpireEndsEveryShotAtTheNextUpdate) {
    put_shot(0, 100, 100, 10, 0);
    put_shot(2, 200, 100, 10, 0);
    shots_expire();
    shots_update();
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(shots[2].active, 0);
    EXPECT_EQ(shots_active, 0);
    EXPECT_EQ(lit_count(), 0);
}

}  // namespace

// The fortress: ring tables and their box, the shrink, the chords drawn each
// frame, the outward shift, the cannon's turning and its line of sight.
#include "../common/game_fixture.h"

namespace {

class FortressTest : public QuietWave {
protected:
    // Puts the ship 200 pixels from the centre in direction d (0, 20, 40, 60).
    void ship_at_direction(int d) {
        static const int off[4][2] = {{200, 0}, {0, 200}, {-200, 0}, {0, -200}};
        ship.x = static_cast<int16_t>((320 + off[d / 20][0]) * 32);
        ship.y = static_cast<int16_t>((240 + off[d / 20][1]) * 32);
    }
    int shells() {
        int n = 0;
        for (const Object& o : objects) n += o.type == OBJ_SHELL;
        return n;
    }
};

TEST_F(FortressTest, RingTablesAndTheirBox) {
    struct {
        int row, col, x, y;
    } cases[] = {
        {13, 0, 358, 240}, {13, 20, 320, 278}, {41, 40, 254, 240},
        {0, 60, 320, 215}, {27, 10, 356, 276},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ring_x[c.row][c.col], c.x) << c.row << "," << c.col;
        EXPECT_EQ(ring_y[c.row][c.col], c.y) << c.row << "," << c.col;
    }
    EXPECT_EQ(ring_box_xmin, 253);
    EXPECT_EQ(ring_box_xmax, 387);
    EXPECT_EQ(ring_box_ymin, 173);
    EXPECT_EQ(ring_box_ymax, 307);
}

TEST_F(FortressTest, ShrinkMovesASixteenthInwardsRoundingDown) {
    rings_shrink();
    EXPECT_EQ(ring_x[13][0], 355);  // (358 * 15 - 4800) >> 4 = 35
    EXPECT_EQ(ring_x[41][40], 258); // -990 >> 4 = -62
    EXPECT_EQ(ring_y[13][20], 275);
    ring_tables_build();
    EXPECT_EQ(ring_x[13][0], 358);
}

TEST_F(FortressTest, ChordsFollowTheTurningRings) {
    ring_strength[1][2] = 2;
    fortress_update();
    EXPECT_EQ(ring_angle[0], 786);  // turns backwards by 14
    EXPECT_EQ(ring_angle[1], 12);
    EXPECT_EQ(ring_angle[2], 790);
    struct {
        int r, k, row, a, b;
    } cases[] = {
        {0, 0, 13, 78, 3}, {1, 2, 27, 11, 16}, {2, 15, 41, 74, 79}, {2, 1, 41, 4, 9},
    };
    for (const auto& c : cases) {
        const SegmentLine& l = segment_line[c.r][c.k];
        EXPECT_EQ(l.x1, ring_x[c.row][c.a]);
        EXPECT_EQ(l.y1, ring_y[c.row][c.a]);
        EXPECT_EQ(l.x2, ring_x[c.row][c.b]);
        EXPECT_EQ(l.y2, ring_y[c.row][c.b]);
        EXPECT_TRUE(pixel(l.x1, l.y1));
    }
    // The double segment has a second chord one row further out.
    EXPECT_TRUE(pixel(ring_x[28][11], ring_y[28][11]));
}

TEST_F(FortressTest, RingsAreErasedWhereTheyWere) {
    for (int i = 0; i < 30; ++i) fortress_update();
    PixelSet before = lit_pixels();
    std::memset(ring_strength, 0, sizeof ring_strength);
    ring_shift = 3;  // no shift of the emptied rings
    fortress_update();
    for (const auto& p : lit_pixels()) {
        const int dx = p.first - 320, dy = p.second - 240;
        EXPECT_LE(dx * dx + dy * dy, 26 * 26) << "ring pixel left at " << p.first << "," << p.second;
    }
    EXPECT_GT(before.size(), lit_pixels().size());
}

TEST_F(FortressTest, EmptyOuterRingShiftsTheRingsOutwards) {
    for (int k = 0; k < 16; ++k) {
        ring_strength[2][k] = 0;
        ring_strength[1][k] = static_cast<uint8_t>(k & 1 ? 2 : 0);
        ring_strength[0][k] = 2;
    }
    ring_angle[0] = 100;
    ring_angle[1] = 200;
    new_ring_strength = 1;
    fortress_update();
    EXPECT_EQ(ring_shift, 13);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(ring_strength[2][k], k & 1 ? 2 : 0);
        EXPECT_EQ(ring_strength[1][k], 2);
        EXPECT_EQ(ring_strength[0][k], 1);
    }
    // Directions were 0, 1, 0: ring 2 takes ring 1's, ring 1 ring 0's.
    EXPECT_EQ(ring_direction[2], 1);
    EXPECT_EQ(ring_direction[1], 0);
    EXPECT_EQ(ring_direction[0], 1);
    EXPECT_EQ(ring_angle[2], 200 + 10);
    EXPECT_EQ(ring_angle[1], 100 - 12);
    EXPECT_EQ(ring_angle[0], 0 + 14);
    EXPECT_EQ(hunter_speed, 13);  // two difficulty bumps
    EXPECT_EQ(cannon_turn, 47);
    // Drawn one row outside the place of the ring inside each.
    EXPECT_EQ(segment_line[0][0].x1, ring_x[0][1]);
    EXPECT_EQ(segment_line[1][0].x1, ring_x[14][(88 / 10 + 80) % 80]);

    // While the countdown runs an empty outer ring waits.
    std::memset(ring_strength[2], 0, 16);
    fortress_update();
    EXPECT_EQ(ring_shift, 12);
    EXPECT_EQ(ring_strength[0][0], 1);
    EXPECT_EQ(hunter_speed, 13);
    EXPECT_EQ(segment_line[2][0].x1, ring_x[29][ring_angle[2] / 10]);
}

TEST_F(FortressTest, CannonTurnsTheShortWay) {
    cannon_turn = 100;  // one step every frame
    struct {
        int ship_dir;
        int16_t from, to;
    } cases[] = {
        {40, 0, 79},   // exactly opposite: the sign rule, negated
        {40, 10, 11},
        {20, 70, 71},  // |20 - 70| >= 40: the way round through 0
        {20, 79, 0},
        {60, 0, 79},
        {20, 20, 20},
    };
    for (const auto& c : cases) {
        ship_at_direction(c.ship_dir);
        cannon_direction = c.from;
        cannon_turn_acc = 0;
        fortress_update();
        EXPECT_EQ(ship_direction, c.ship_dir);
        EXPECT_EQ(cannon_direction, c.to) << c.ship_dir << " from " << c.from;
    }
}

TEST_F(FortressTest, CannonTurnRateIsHundredthsOfAStep) {
    ship_at_direction(60);
    cannon_turn = 45;
    int16_t last = 0;
    for (int i = 1; i <= 40; ++i) {
        fortress_update();
        const int moved = (last - cannon_direction + 80) % 80;
        ASSERT_LE(moved, 1) << "frame " << i;
        last = cannon_direction;
    }
    EXPECT_EQ(cannon_direction, 80 - 18);  // 40 x 45 / 100 steps
}

TEST_F(FortressTest, CannonFiresOnlyWithAClearLine) {
    ship_at_direction(40);
    cannon_direction = 40;
    fortress_update();
    EXPECT_EQ(shells(), 0) << "the rings are in the way";
    EXPECT_EQ(cannon_cooldown, 0);

    std::memset(ring_strength, 0, sizeof ring_strength);
    ring_shift = 5;  // keeps the empty rings from shifting
    fortress_update();
    ASSERT_EQ(shells(), 1);
    for (const Object& o : objects)
        if (o.type == OBJ_SHELL) {
            EXPECT_EQ(o.x, 10240);
            EXPECT_EQ(o.y, 7680);
            EXPECT_EQ(o.vx, -128);  // shell speed, straight at the ship
            EXPECT_EQ(o.vy, 0);
            EXPECT_EQ(o.rays, 10);
        }
    EXPECT_EQ(cannon_cooldown, 50);
    fortress_update();
    EXPECT_EQ(cannon_cooldown, 49);
    EXPECT_EQ(shells(), 1);
}

TEST_F(FortressTest, CannonWaitsUntilItPointsAtTheShip) {
    std::memset(ring_strength, 0, sizeof ring_strength);
    ring_shift = 5;
    ship_at_direction(40);
    cannon_direction = 30;  // 10 steps off, more than 4 after this frame's turn
    fortress_update();
    EXPECT_EQ(shells(), 0);
}

TEST_F(FortressTest, WaveEndShrinksTheRingsThenErasesThem) {
    fortress_update();  // the rings as the core is hit
    fortress_destroyed_flag = 1;
    wave_end_phase = 1;
    cannon_draw(cannon_direction, 0);  // the fall erases the cannon
    wave_end_counter = 0;
    fortress_update();
    EXPECT_EQ(ring_x[13][0], 355) << "one sixteenth closer to the centre";
    EXPECT_TRUE(pixel(segment_line[2][0].x1, segment_line[2][0].y1));
    EXPECT_LE(segment_line[2][0].x1, 320 + 64);
    for (int c = 1; c < 19; ++c) {
        wave_end_counter = static_cast<int16_t>(c);
        fortress_update();
    }
    EXPECT_GT(lit_count(), 0);
    wave_end_counter = 19;
    fortress_update();
    EXPECT_EQ(lit_count(), 0) << "the rings are gone from counter 19 on";
}

TEST_F(FortressTest, NothingOfTheCannonAfterTheFall) {
    fortress_destroyed_flag = 1;
    wave_end_phase = 2;
    std::memset(ring_strength, 0, sizeof ring_strength);
    ship_at_direction(40);
    cannon_direction = 40;
    fortress_update();
    EXPECT_EQ(lit_count(), 0);
    EXPECT_EQ(shells(), 0);
}

}  // namespace

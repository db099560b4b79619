// The ship's flight: drag, thrust, turning, the fortress bounce, the fire
// latch, the death sequence and placing a new ship.
#include "../common/game_fixture.h"

namespace {

// Positions and speeds here count 1/32 pixel, hence the factors of 32. Row 100 lies 140 pixels
// above the fortress centre at (320, 240), so a test that wants contact sets its own y.
class ShipTest : public QuietWave {
protected:
    void SetUp() override {
        // The base set-up has to run first, or it could overwrite the row chosen below.
        QuietWave::SetUp();
        ship.y = 100 * 32;  // well away from the fortress
    }
};

// Opposite speeds must shrink by equal amounts, and a speed of 1 must fall to 0, so that a
// coasting ship stops instead of creeping on.
TEST_F(ShipTest, DragWithoutInput) {
    struct {
        int16_t v0;
        int16_t after1, after2;
    } cases[] = {{100, 95, 91}, {-100, -95, -91}, {1, 0, 0}, {25, 23, 22}, {0, 0, 0}};
    for (const auto& c : cases) {
        ship.x = 300 * 32;
        ship.vx = c.v0;
        ship.vy = c.v0;
        ship_update();
        EXPECT_EQ(ship.vx, c.after1) << c.v0;
        EXPECT_EQ(ship.vy, c.after1) << c.v0;
        ship_update();
        EXPECT_EQ(ship.vx, c.after2) << c.v0;
    }
}

// 400 frames are enough for thrust and drag to balance. At 743 units the ship covers about 23
// pixels a frame, so it crosses the playfield many times before the range checks.
TEST_F(ShipTest, ThrustSettlesAtTopSpeed) {
    hold(SC_UP, true);
    ship.heading = 0;
    for (int i = 0; i < 400; ++i) ship_update();
    EXPECT_EQ(ship.vx, 743);
    EXPECT_EQ(ship.vy, 0);
    EXPECT_EQ(ship.thrust_shown, 1);
    EXPECT_GE(ship.x, WORLD_X_MIN);  // wrapped round the playfield meanwhile
    EXPECT_LT(ship.x, WORLD_X_END);
}

// Headings run from 0 to 39 and wrap both ways: left from 0 gives 39, right from 39 gives 0.
TEST_F(ShipTest, TurningKeys) {
    struct {
        uint8_t keys[2];
        int16_t from, to;
    } cases[] = {
        {{SC_LEFT, 0}, 0, 39},
        {{SC_RIGHT, 0}, 39, 0},
        {{0x25, 0}, 10, 9},            // K
        {{0x26, 0}, 10, 11},           // L
        {{SC_LEFT, SC_RIGHT}, 10, 11}  // right wins
    };
    for (const auto& c : cases) {
        // Keys held for the case before would otherwise still count in this one.
        std::memset(key_state, 0, sizeof key_state);
        // A zero in the table fills the unused second place and is not pressed.
        for (uint8_t k : c.keys)
            if (k) hold(k, true);
        ship.heading = c.from;
        ship_update();
        EXPECT_EQ(ship.heading, c.to) << int(c.keys[0]) << "+" << int(c.keys[1]);
    }
}

TEST_F(ShipTest, BouncesOffTheFortressRim) {
    ship.x = 246 * 32;  // 74 pixels left of the centre, closing in
    ship.y = 240 * 32;
    ship.vx = 64 + 3;   // 64 after the drag
    ship.heading = 3;
    ship_direction = 40;
    // The step would carry the ship 2 pixels inwards, to 248. The bounce has to drop that move and
    // turn the speed round: -74 equals the offset from the centre in pixels, 246 - 320.
    ship_update();
    EXPECT_EQ(ship.x, 246 * 32) << "the ship must stay where it was";
    EXPECT_EQ(ship.vx, -74);
    EXPECT_EQ(ship.vy, 0);
    // Heading 0 points right, so 20, half of the 40 headings, points left, straight away from the
    // centre.
    EXPECT_GE(ship.heading, 15);  // faces outwards, within 5 headings
    EXPECT_LE(ship.heading, 25);
    int sparks = 0;
    for (const Object& o : objects)
        if (o.type == OBJ_SPARK) {
            ++sparks;
            EXPECT_EQ(o.timer, 18);
            EXPECT_EQ(o.rays, 5);
        }
    EXPECT_EQ(sparks, 1);
    ship_update();
    EXPECT_LT(ship.x, 246 * 32) << "leaves the next frame";
}

// Same approach as in the bounce test, but the flag lets the move through: 67 drops to 64 by drag,
// and those 64 units are added to x.
TEST_F(ShipTest, NoRimWhileTheFortressIsDown) {
    fortress_destroyed_flag = 1;
    ship.x = 246 * 32;
    ship.y = 240 * 32;
    ship.vx = 67;
    ship_update();
    EXPECT_EQ(ship.x, 246 * 32 + 64);
}

TEST_F(ShipTest, FireLatchGivesOneShotAPress) {
    ship.heading = 0;
    hold(SC_CTRL, true);
    ship_update();
    ASSERT_EQ(shots[0].active, 1);
    EXPECT_EQ(shots[0].vx, 320);  // ten times cos40[0], ship at rest
    EXPECT_EQ(shots[0].vy, 0);
    // shots_update is not called in this test, so the first shot keeps slot 0 and a second one
    // would show up in slot 1.
    for (int i = 0; i < 5; ++i) ship_update();
    EXPECT_EQ(shots[1].active, 0) << "holding fire fires again";
    hold(SC_CTRL, false);
    // The ship must see one frame with fire released, or the next press would look like the old
    // one still held.
    ship_update();
    hold(SC_SPACE, true);
    ship_update();
    EXPECT_EQ(shots[1].active, 1);
}

// With the mouse as the input device: more than two mickeys sideways since
// the last frame turn the ship, the left button fires, the right one thrusts.
TEST_F(ShipTest, MouseSteersByItsMotionCount) {
    mouse_reset_state();
    mouse_init();
    input_device = 2;
    // A movement of 40 still turns by a single heading. The thrust row also moves the mouse
    // because heading 10 is a quarter turn, where thrust adds nothing to vx; at 11 it does.
    struct {
        int dx;
        unsigned buttons;
        int16_t heading;
        bool thrust, fire;
    } cases[] = {
        {3, 0, 11, false, false}, {-3, 0, 9, false, false}, {2, 0, 10, false, false},
        {-2, 0, 10, false, false}, {40, 2, 11, true, false}, {0, 1, 10, false, true},
    };
    for (const auto& c : cases) {
        // Shots, speed and latch are cleared for each case, so that a shot in slot 0 or a nonzero
        // vx can come only from this case's buttons.
        shots_clear();
        ship.heading = 10;
        ship.vx = ship.vy = 0;
        ship.fire_latch = 0;
        pc::mouse_press(c.buttons);
        pc::mouse_move(c.dx, 0);
        ship_update();
        pc::mouse_press(0);
        EXPECT_EQ(ship.heading, c.heading) << c.dx << " " << c.buttons;
        EXPECT_EQ(ship.vx != 0, c.thrust) << c.dx << " " << c.buttons;
        EXPECT_EQ(shots[0].active == 1, c.fire) << c.dx << " " << c.buttons;
    }
    // Far past the right edge of the screen the position stops, the motion
    // still turns the ship.
    pc::mouse_move(5000, 0);
    ship_update();
    EXPECT_EQ(mouse_x, 640 - 16);
    // The position stays pinned at 624 in these frames, so a turn worked out from the change in
    // position would be zero.
    for (int i = 0; i < 3; ++i) {
        ship.heading = 10;
        pc::mouse_move(8, 0);
        ship_update();
        EXPECT_EQ(ship.heading, 11) << i;
    }
    input_device = 1;
}

TEST_F(ShipTest, LosingTheLastShipEndsTheGameOnFrame36) {
    ships = 1;
    ship.death_countdown = 36;
    // Each update uses up one frame of the countdown: 35 leave the game running and the 36th ends
    // it.
    for (int i = 1; i < 36; ++i) {
        ship_update();
        ASSERT_EQ(game_over, 0) << "frame " << i;
    }
    ship_update();
    EXPECT_EQ(game_over, 1);
    EXPECT_EQ(ships, 0);
}

TEST_F(ShipTest, LostShipIsReplaced) {
    ships = 3;
    ship.death_countdown = 36;
    shots[0] = Shot{1, 20, 5000, 5000, 10, 10};
    for (int i = 0; i < 36; ++i) ship_update();
    EXPECT_EQ(ships, 2);
    EXPECT_EQ(ship.death_countdown, 0);
    // The new ship must land in the same area that ship_reset is held to in the next test: columns
    // 32 to 51, rows 120 to 359.
    EXPECT_GE(ship.x, 32 * 32);
    EXPECT_LE(ship.x, 51 * 32);
    EXPECT_GE(ship.y, 120 * 32);
    EXPECT_LE(ship.y, 359 * 32);
    EXPECT_EQ(ship.vx, 0);
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(lit_count(), 0);
    EXPECT_TRUE(kbd_installed());
}

TEST_F(ShipTest, ResetPlacesNearTheLeftEdgeAndClearsTheScreen) {
    // Everything the reset must clear is first given a nonzero value, and a ship is drawn so that
    // there are pixels to erase.
    cannon_direction = 33;
    ship.vx = 500;
    ship_draw(5000, 5000, 3, 1, 1);
    particles[7].flags = 1;
    // Place and heading are checked as ranges, not fixed values, so several resets are sampled.
    for (int i = 0; i < 12; ++i) {
        ship_reset();
        ASSERT_GE(ship.x, 32 * 32);
        ASSERT_LE(ship.x, 51 * 32);
        ASSERT_EQ(ship.x % 32, 0);
        ASSERT_GE(ship.y, 120 * 32);
        ASSERT_LE(ship.y, 359 * 32);
        ASSERT_GE(ship.heading, 0);
        ASSERT_LT(ship.heading, 40);
    }
    EXPECT_EQ(ship.vx, 0);
    EXPECT_EQ(cannon_direction, 0);
    EXPECT_EQ(particles[7].flags, 0);
    EXPECT_EQ(status_redraw, 1);
    EXPECT_EQ(lit_count(), 0);
}

}  // namespace

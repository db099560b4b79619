// The object pool: hunters, shells and sparks.
#include "../common/game_fixture.h"

namespace {

// A seed whose first random(20) is (or is not) zero.
uint16_t seed_where_first_of_20_is_zero(bool zero) {
    for (uint16_t s = 1;; ++s) {
        // Tries seeds from 1 upward. The trial draw moves the generator on, so a caller has to
        // seed again with the result to get that same first draw.
        random_seed(s);
        if ((random(20) == 0) == zero) return s;
    }
}

// Overwrites slot i with a hunter, whatever was there. The position is in whole pixels and is
// stored in world units, 32 to a pixel. A positive timer makes a hunter that circles in the
// fortress, a negative one a hunter in flight; velocity and turn start at 0.
Object& hunter_at(int i, int16_t px, int16_t py, int16_t heading, int16_t timer) {
    Object& o = objects[i];
    o = Object{};
    o.type = OBJ_HUNTER;
    o.rays = 10;
    o.spread = 1;
    o.base = 8;
    o.x = static_cast<int16_t>(px * 32);
    o.y = static_cast<int16_t>(py * 32);
    o.heading = heading;
    o.timer = timer;
    return o;
}

// Unlike hunter_at, this takes the position in world units, as it does the velocity per frame, so
// that tests can place a shell to the exact unit.
Object& shell_at(int i, int16_t x, int16_t y, int16_t vx, int16_t vy) {
    Object& o = objects[i];
    o = Object{};
    o.type = OBJ_SHELL;
    o.rays = 10;
    o.spread = 5;
    o.base = 15;
    o.x = x;
    o.y = y;
    o.vx = vx;
    o.vy = vy;
    return o;
}

}  // namespace

TEST_F(WaveOne, ReshapeDrawsRaysFromTheTables) {
    // From seed 99 each ray draws a direction (of 40) and a length (base plus
    // 0 .. spread - 1); its end is the table entry times the length over 32.
    // A spread of 1 adds nothing: the first case's rays are all 8 long.
    struct Case {
        uint16_t rays;
        int16_t spread, base;
        int8_t dx[OBJECT_MAX_RAYS], dy[OBJECT_MAX_RAYS];
    };
    // The first ray shows the sum: table entry 1 is (31, 5), and length 8 gives 248 / 32 and 40 /
    // 32, cut to (7, 1). With base 15 and a spread draw of 1 the length is 16, which gives (15,
    // 2). The five-ray cases leave the rest of their arrays at zero, so the loop below also checks
    // that rays past the count stay untouched.
    const Case cases[] = {
        {10, 1, 8, {7, 1, 7, 4, 5, 6, 1, -7, -2, 7}, {1, -8, -3, -7, 5, 4, 7, 3, 7, -3}},
        {10, 5, 15, {15, 2, 16, 10, 11, 11, 2, -17, -3, 15}, {2, -17, -6, -15, 11, 8, 16, 8, 16, -5}},
        {5, 5, 5, {5, 1, 7, 4, 4}, {0, -7, -3, -7, 4}},
        {5, 5, 12, {12, 2, 14, 8, 9}, {2, -14, -5, -12, 9}},
    };
    for (const Case& c : cases) {
        Object o{};
        o.rays = c.rays;
        o.spread = c.spread;
        o.base = c.base;
        random_seed(99);
        object_reshape(&o);
        for (unsigned i = 0; i < OBJECT_MAX_RAYS; ++i) {
            EXPECT_EQ(o.dx[i], c.dx[i]) << c.rays << "/" << c.spread << "/" << c.base << " ray " << i;
            EXPECT_EQ(o.dy[i], c.dy[i]) << c.rays << "/" << c.spread << "/" << c.base << " ray " << i;
        }
    }
}

TEST_F(WaveOne, PoolAllocatesFirstFreeZeroedAndRunsOut) {
    // Fill the pool with old values, so that a slot handed out without being zeroed shows up in
    // the timer and x checks.
    for (Object& o : objects) {
        o.type = OBJ_SPARK;
        o.timer = 99;
        o.x = 1234;
    }
    objects[4].type = OBJ_FREE;
    objects[9].type = OBJ_FREE;
    Object* a = object_alloc();
    ASSERT_EQ(a, &objects[4]);
    EXPECT_EQ(a->timer, 0);
    EXPECT_EQ(a->x, 0);
    // The test gives the slot a type itself before it asks again. With slot 4 taken, the search
    // has to pass on to slot 9, and once that is taken too the answer is null.
    a->type = OBJ_SHELL;
    EXPECT_EQ(object_alloc(), &objects[9]);
    objects[9].type = OBJ_SPARK;
    EXPECT_EQ(object_alloc(), nullptr);
}

TEST_F(WaveOne, FullPoolLetsNoHunterOut) {
    // Thirty hunters circling inside closed rings; room for more by the rules.
    for (int i = 0; i < OBJECT_COUNT; ++i) hunter_at(i, 0, 0, static_cast<int16_t>(2 * i), 140);
    // A limit above the pool's size makes the full pool, not the limit, the thing that stops a
    // release. The timers of 140 fall no lower than 135 in five frames, so no hunter comes near
    // the end of its countdown.
    max_hunters = 40;
    for (int frame = 0; frame < 5; ++frame) objects_update();
    EXPECT_EQ(objects_of(OBJ_HUNTER), OBJECT_COUNT);
    EXPECT_EQ(object_alloc(), nullptr);
}

TEST_F(WaveOne, HuntersAreLetOutOneAFrameUpToTheLimit) {
    struct Case {
        const char* name;
        int16_t max;
        int16_t destroyed;
        int after[4];  // hunters after frames 1..4
    };
    const Case cases[] = {
        {"two allowed", 2, 0, {1, 2, 2, 2}},
        {"five allowed", 5, 0, {1, 2, 3, 4}},
        {"none while the fortress falls", 5, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(objects, 0, sizeof objects);
        // The limit caps the hunters present, and a frame adds one at most: with a limit of 5 the
        // counts run 1, 2, 3, 4, and with 2 they stop at 2. A fallen fortress releases none,
        // whatever the limit.
        max_hunters = c.max;
        fortress_destroyed_flag = c.destroyed;
        for (int frame = 0; frame < 4; ++frame) {
            objects_update();
            EXPECT_EQ(objects_of(OBJ_HUNTER), c.after[frame]) << frame;
        }
    }
    // A new hunter's fields, drawn in the order timer then heading.
    std::memset(objects, 0, sizeof objects);
    fortress_destroyed_flag = 0;
    random_seed(555);
    objects_update();
    // Seeding again replays the draws the update made, so the two statements below must stay in
    // this order. The timer has to match undiminished, which also shows that a new hunter takes no
    // step in the frame that lets it out.
    random_seed(555);
    const int16_t timer = static_cast<int16_t>(random(60) + 90);
    const int16_t heading = random(80);
    const Object& h = objects[0];
    EXPECT_EQ(h.type, OBJ_HUNTER);
    EXPECT_EQ(h.timer, timer);
    EXPECT_EQ(h.heading, heading);
    EXPECT_EQ(h.rays, 10);
    EXPECT_EQ(h.spread, 1);
    EXPECT_EQ(h.base, 8);
}

TEST_F(WaveOne, HunterCirclesOnTheRingItsTimerGives) {
    struct Case {
        int16_t timer;
        int ring;
    };
    // ring directions 0, 1, 0: rings 0 and 2 step the heading down, ring 1 up.
    const Case cases[] = {{149, 0}, {61, 0}, {60, 1}, {31, 1}, {30, 2}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        std::memset(objects, 0, sizeof objects);
        // With no hunters allowed, the update releases none of its own, and slot 0 holds the one
        // hunter under test.
        max_hunters = 0;
        Object& h = hunter_at(0, 0, 0, 20, c.timer);
        objects_update();
        const int16_t heading = c.ring == 1 ? 21 : 19;
        // Rows 13, 27 and 41 of the position tables, for rings 0, 1 and 2. The tables hold pixels,
        // hence the factor 32 below. The ring follows from the timer before the countdown: 61
        // still circles on ring 0 although it leaves the frame as 60.
        const int row = 14 * c.ring + 13;
        EXPECT_EQ(h.type, OBJ_HUNTER);
        EXPECT_EQ(h.timer, c.timer - 1);
        EXPECT_EQ(h.heading, heading);
        EXPECT_EQ(h.x, ring_x[row][heading] * 32);
        EXPECT_EQ(h.y, ring_y[row][heading] * 32);
        // Drawn on the screen at its ring's place.
        const int cx = h.x >> 5, cy = h.y >> 5;
        EXPECT_TRUE(pixel(cx, cy));
        EXPECT_GT(screen_lit(cx - 12, cy - 12, cx + 13, cy + 13), 0);
    }
}

TEST_F(WaveOne, HunterLeavesThroughAGapOrWhenTheRingsMove) {
    struct Case {
        const char* name;
        int16_t heading, timer, angle2;
        int gap;  // segment of ring 2 taken away, or -1
        int8_t shift;
        int16_t timer_after;
    };
    // Ring 2 turns the heading down: 20 -> 19 lies in segment 19 / 5 = 3; with
    // the ring turned by 100 angle units (10 columns), 29 lies there too.
    const Case cases[] = {
        {"gap under the hunter", 20, 20, 0, 3, 0, 0},
        {"gap elsewhere", 20, 20, 0, 4, 0, 19},
        {"gap under a turned ring", 30, 20, 100, 3, 0, 0},
        {"closed rings", 30, 20, 100, -1, 0, 19},
        {"rings moving", 50, 100, 0, -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(objects, 0, sizeof objects);
        // Closes the rings again after a case that opened a gap. Filling with bytes of 1 leaves
        // every strength above zero.
        std::memset(ring_strength, 1, sizeof ring_strength);
        max_hunters = 0;
        ring_angle[2] = c.angle2;
        ring_shift = c.shift;
        if (c.gap >= 0) ring_strength[2][c.gap] = 0;
        // Timer 20 puts the hunter on ring 2, the ring with the gap. In the turned case the step
        // takes heading 30 to 29; less the 10 columns of the turn that is 19, and 19 / 5 = 3 is
        // the open segment. The moving-rings case has timer 100 and no gap, so the shift alone
        // must send the hunter out.
        Object& h = hunter_at(0, 0, 0, c.heading, c.timer);
        objects_update();
        EXPECT_EQ(h.timer, c.timer_after);
        if (c.timer_after == 0) {
            // Out of the fortress: from now on it flies, spending hunter speed.
            ring_shift = 0;
            // Leaving sets the timer to 0, and from there a flight frame subtracts the speed.
            // Below zero the timer thus measures the distance flown.
            objects_update();
            EXPECT_EQ(h.timer, -hunter_speed);
        }
    }
}

TEST_F(WaveOne, HunterCountdownEndsByChanceAndOnlyOnTheShipsSide) {
    // Ship right of the centre: its direction from the centre is 0.
    ship.x = 600 * 32;
    ship.y = 240 * 32;
    struct Case {
        const char* name;
        int16_t heading;  // before this frame's step
        bool chance;
        int16_t timer;    // after the frame
    };
    // The two headings are compared by plain subtraction, not round the circle of 80: heading 79
    // lies next to the ship's direction 0 and still counts as far, while 40, straight across, may
    // leave. A hunter that may not leave keeps its timer at 1 and so tries again in the next
    // frame.
    const Case cases[] = {
        {"ship side, chance", 30, true, 0},
        {"ship side, no chance", 30, false, 1},
        {"difference 40 leaves", 40, true, 0},
        {"far side stays", 60, true, 1},
        {"79 is far by plain difference", 79, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(objects, 0, sizeof objects);
        max_hunters = 0;
        Object& h = hunter_at(0, 0, 0, c.heading, 1);
        // The seed works only if the hunter's chance is the first draw of the frame. Allowing no
        // new hunters keeps a release from drawing numbers of its own.
        random_seed(seed_where_first_of_20_is_zero(c.chance));
        objects_update();
        EXPECT_EQ(h.timer, c.timer);
        EXPECT_EQ(h.type, OBJ_HUNTER);
    }
}

TEST_F(WaveOne, HunterChasesTheShipTheShortWayOnTheScreen) {
    // The velocity is the heading's table entry times the speed (11) over
    // 10: heading 29 and 28 are entry 14 (-18, 25), 30 and 31 entry 15
    // (-22, 22), 79 entry 39 (31, -5).
    struct Case {
        const char* name;
        int16_t hunter_px, ship_px, heading;
        int16_t turn;
        int16_t heading_after;
        int16_t vx, vy;
    };
    const Case cases[] = {
        {"ship right, turns toward 0", 20, 300, 30, 60, 29, -19, 27},
        {"ship across the edge, turns toward 40", 20, 620, 30, 60, 31, -24, 24},
        // 310 pixels apart is shorter across the 616-pixel playfield but not
        // across the 640-pixel screen, which the chase uses.
        {"310 apart goes direct", 20, 330, 30, 60, 29, -19, 27},
        {"no step before 100 hundredths", 20, 620, 30, 59 - 40, 30, -24, 24},
        {"opposite turns the long sign negated", 400, 100, 0, 60, 79, 34, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(objects, 0, sizeof objects);
        max_hunters = 0;
        ship.x = static_cast<int16_t>(c.ship_px * 32);
        ship.y = 60 * 32;
        Object& h = hunter_at(0, c.hunter_px, 60, c.heading, -10);
        // The turn builds up in hundredths of a heading step, and a step is taken at 100. A start
        // of 60 gets there in this frame and 19 does not, so the cases fit a turn rate of 40 to 80
        // a frame.
        h.turn = c.turn;
        objects_update();
        ASSERT_EQ(h.type, OBJ_HUNTER);
        EXPECT_EQ(h.heading, c.heading_after);
        // The velocity uses the heading after the turn, and the division cuts toward zero: heading
        // 29 is entry 14, where -18 * 11 / 10 = -19.8 becomes -19 and 25 * 11 / 10 = 27.5 becomes
        // 27.
        EXPECT_EQ(h.vx, c.vx);
        EXPECT_EQ(h.vy, c.vy);
        EXPECT_EQ(h.timer, -21);  // -10 less the speed flown
    }
}

TEST_F(WaveOne, HunterFlightEnds) {
    struct Case {
        const char* name;
        int16_t px, py, heading, timer;
        bool shot_there;
        int16_t ship_dx;  // ship offset from the hunter's new x, world units
        int16_t death_before;
        bool alive;
        int32_t score;
        int16_t death_after;
        int16_t sub_x = 0;  // world units past the pixel
    };
    const int16_t far = 8000;
    // The range ends below -10000: -9995 less 11 is -10006 and ends the flight, while -9989 less
    // 11 is exactly -10000 and does not. A shot or a ram in the frame in which the range runs out
    // still counts. A ship already dying is not rammed again, and the hunter flies on.
    const Case cases[] = {
        {"flies on", 500, 100, 0, -10, false, far, 0, true, 0, 0},
        {"range used up", 500, 100, 0, -9995, false, far, 0, false, 0, 0},
        {"range just not used up", 500, 100, 0, -9989, false, far, 0, true, 0, 0},
        {"into the fortress", 392, 240, 40, -10, false, far, 0, false, 0, 0},
        {"out of the fortress", 380, 240, 0, -10, false, far, 0, true, 0, 0},
        {"closing but outside the rim", 400, 240, 40, -10, false, far, 0, true, 0, 0},
        // From 1 pixel right of the centre line to on it: the squared
        // distance falls by 1 only, a rounding step, and the hunter lives.
        {"closing by a rounding step", 321, 300, 40, -10, false, far, 0, true, 0, 0, 31},
        {"closing by more", 322, 300, 40, -10, false, far, 0, false, 0, 0, 31},
        {"shot", 500, 100, 0, -10, true, far, 0, false, 250, 0},
        {"shot as its range ends", 500, 100, 0, -9995, true, far, 0, false, 250, 0},
        {"rams the ship", 500, 100, 0, -10, false, 463, 0, false, 0, 36},
        {"just misses the ship", 500, 100, 0, -10, false, 464, 0, true, 0, 0},
        {"rams as its range ends", 500, 100, 0, -9995, false, -463, 0, false, 0, 36},
        {"ship already dying", 500, 100, 0, -10, false, 0, 20, true, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(objects, 0, sizeof objects);
        std::memset(particles, 0, sizeof particles);
        std::memset(shots, 0, sizeof shots);
        std::memset(vec_buffer, 0, VEC_BYTES);
        // Copies the emptied buffer to the screen, so that the screen checks below do not count
        // pixels of an earlier case.
        vec_present_all();
        score = 0;
        // A shot hunter raises the speed, so it has to be put back before the next case, whose
        // moves are worked out for 11.
        hunter_speed = 11;
        max_hunters = 0;
        // The hunter starts with turn 0, too little for a heading step in one frame, so it flies
        // straight along the given heading.
        Object& h = hunter_at(0, c.px, c.py, c.heading, c.timer);
        // Starting 31 units into pixel 321, a move of just over 32 units ends in pixel 320. With
        // the hunter 60 rows below the centre, the squared distance goes from 3601 to 3600. From
        // pixel 322 it goes from 3604 to 3601, which is more than a rounding step and ends the
        // hunter.
        h.x = static_cast<int16_t>(h.x + c.sub_x);
        const int16_t old_x = h.x, old_y = h.y;
        // The same sum the flight makes, cut toward zero in the same way. The ram is measured from
        // where the hunter arrives, so the ship's offset must start there for the limit between
        // 463 and 464 to be exact.
        const int16_t new_x = static_cast<int16_t>(old_x + cos40[c.heading / 2] * 11 / 10);
        if (c.shot_there) {
            shots[1].active = 1;
            shots[1].life = 30;
            // 319 units on each axis is just under ten pixels. The hit uses up the shot, makes a
            // burst of 20 particles and scores 250.
            shots[1].x = static_cast<int16_t>(old_x + 319);
            shots[1].y = static_cast<int16_t>(old_y - 319);
        }
        ship.x = static_cast<int16_t>(new_x + c.ship_dx);
        ship.y = h.y;
        ship.death_countdown = c.death_before;
        objects_update();
        EXPECT_EQ(h.type != OBJ_FREE, c.alive);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(ship.death_countdown, c.death_after);
        if (c.shot_there) {
            EXPECT_EQ(shots[1].life, 0);
            EXPECT_EQ(particles_in_use(), 20);
            EXPECT_EQ(hunter_speed, 12) << "the difficulty rises";
        }
        if (!c.alive) {
            EXPECT_EQ(lit_all(), 0) << "erased";
            EXPECT_EQ(screen_lit(0, 0, 640, 480), 0);
        } else {
            EXPECT_GT(lit_all(), 0);
        }
    }
}

TEST_F(WaveOne, ShellFliesStraightWithATrailAndDiesAtTheEdge) {
    max_hunters = 0;
    // 128 and -64 world units are four pixels right and two pixels up a frame.
    Object& s = shell_at(0, 6000, 4000, 128, -64);
    for (int frame = 1; frame <= 3; ++frame) {
        objects_update();
        EXPECT_EQ(s.type, OBJ_SHELL);
        EXPECT_EQ(s.x, 6000 + 128 * frame);
        EXPECT_EQ(s.y, 4000 - 64 * frame);
        EXPECT_EQ(particles_in_use(), 2 * frame) << "two trail sparks a frame";
        EXPECT_TRUE(pixel(s.x >> 5, s.y >> 5));
    }
    // Near the right edge: the move wraps, and the shell is gone for good.
    std::memset(particles, 0, sizeof particles);
    // Wipes the first shell's picture along with its slot, which the next shell takes over, so
    // that any pixel counted from here on belongs to the second one.
    std::memset(vec_buffer, 0, VEC_BYTES);
    vec_present_all();
    Object& e = shell_at(0, 20000, 7000, 128, 0);
    objects_update();  // 20128 wraps
    EXPECT_EQ(e.type, OBJ_FREE);
    EXPECT_EQ(particles_in_use(), 0);
    EXPECT_EQ(lit_all(), 0);
    objects_update();
    EXPECT_EQ(lit_all(), 0) << "never drawn on the other side";
}

TEST_F(WaveOne, ShellHitsTheShipWithinItsSquare) {
    struct Case {
        int16_t dx, dy;
        int16_t death_before;
        bool hit;
    };
    const Case cases[] = {{639, 0, 0, true},   {0, -639, 0, true}, {640, 0, 0, false},
                          {-639, 639, 0, true}, {0, 0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        std::memset(objects, 0, sizeof objects);
        std::memset(vec_buffer, 0, VEC_BYTES);
        max_hunters = 0;
        Object& s = shell_at(0, 6000, 4000, 100, 0);
        // The offset is taken from 6100, where the shell is after its move of 100. The hit square
        // reaches less than 640 units, or 20 pixels, on each axis: 639 hits and 640 misses. A ship
        // already dying lets the shell pass and keeps its countdown.
        ship.x = static_cast<int16_t>(6100 + c.dx);
        ship.y = static_cast<int16_t>(4000 + c.dy);
        ship.death_countdown = c.death_before;
        objects_update();
        EXPECT_EQ(s.type == OBJ_FREE, c.hit);
        EXPECT_EQ(ship.death_countdown, c.hit ? 36 : c.death_before);
        if (c.hit) {
            EXPECT_EQ(lit(100, 60, 260, 200), 0) << "the shell is erased";
        }
    }
}

TEST_F(WaveOne, SparkGrowsAndVanishes) {
    max_hunters = 0;
    Object& s = objects[2];
    s.type = OBJ_SPARK;
    s.rays = 5;
    s.spread = 5;
    s.base = 5;
    s.timer = 8;
    s.x = 200 * 32;
    s.y = 200 * 32;
    int drawn = 0;
    for (int frame = 1; frame <= 10; ++frame) {
        objects_update();
        if (s.type == OBJ_SPARK) {
            ++drawn;
            EXPECT_EQ(s.base, 5 + frame);
            EXPECT_TRUE(pixel(200, 200));
        }
    }
    // The timer of 8 reaches 0 in the eighth update, which erases the spark without drawing it
    // again. That leaves seven pictures, with the base growing from 6 to 12.
    EXPECT_EQ(drawn, 7);
    EXPECT_EQ(lit_all(), 0);
    EXPECT_EQ(screen_lit(150, 150, 250, 250), 0);
}

TEST_F(WaveOne, FallenFortressEndsEveryHunterAndShell) {
    max_hunters = 5;
    hunter_at(0, 300, 100, 0, -10);
    hunter_at(1, 0, 0, 10, 80);
    shell_at(2, 6000, 4000, 100, 0);
    objects[3].type = OBJ_SPARK;
    objects[3].timer = 10;
    objects[3].rays = 5;
    objects[3].x = 5000;
    objects[3].y = 5000;
    // Sets hunters to timer 1, in flight or circling, and leaves the shell's timer alone. It is
    // the update with the fortress flag set that then removes both hunters and shells.
    hunters_recall();
    EXPECT_EQ(objects[0].timer, 1);
    EXPECT_EQ(objects[1].timer, 1);
    EXPECT_EQ(objects[2].timer, 0);
    fortress_destroyed_flag = 1;
    objects_update();
    EXPECT_EQ(objects_of(OBJ_HUNTER), 0);
    EXPECT_EQ(objects_of(OBJ_SHELL), 0);
    EXPECT_EQ(objects_of(OBJ_SPARK), 1) << "sparks run out on their own";
}

TEST_F(WaveOne, ResetClearsPoolAndScreen) {
    hunter_at(0, 300, 100, 0, -10);
    objects_update();
    // This line belongs to no object, so erasing the objects one by one would not remove it; the
    // reset has to clear the whole buffer and the screen. That wipes the status display too, which
    // is why a redraw must be requested.
    vec_line(0, 0, 639, 479);
    vec_flush();
    ASSERT_GT(screen_lit(0, 0, 640, 480), 0);
    status_redraw = 0;
    objects_reset();
    EXPECT_EQ(status_redraw, 1);
    EXPECT_EQ(objects_of(OBJ_HUNTER), 0);
    EXPECT_EQ(lit_all(), 0);
    EXPECT_EQ(screen_lit(0, 0, 640, 480), 0);
}

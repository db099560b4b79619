// Particles, bursts and stars.
#include "../common/game_fixture.h"

namespace {

enum Kind { DOTS, SPARKS, LINES };

// Position and speeds are in world units, with speeds from lo up to but not including hi. Lines
// have no lower bound, so their lo stays 0.
struct BurstCase {
    const char* name;
    Kind kind;
    int16_t x, y, n, lo, hi;
};

// The fields a burst must give its i-th particle, drawn again from the same
// seed in the documented order.
Particle expected_particle(Kind kind, int16_t x, int16_t y, int16_t lo, int16_t hi) {
    Particle p{};
    // Scales one draw into the range from a to just below b: for 0 to 128, a draw of 16384 gives
    // 64. The product is formed in 32 bits because it does not fit in 16.
    auto speed = [&](int16_t a, int16_t b) {
        return static_cast<int16_t>(a + static_cast<int32_t>(random_rand()) * (b - a) / 32768);
    };
    if (kind == LINES) {
        p.flags = PART_LINE;
        p.x = static_cast<int16_t>(x + (random(8) - 4) * 32);
        p.y = static_cast<int16_t>(y + (random(6) - 3) * 32);
        p.vx = speed(0, hi);
        p.vy = static_cast<int16_t>(speed(0, hi) * 3 / 4);
    } else {
        // From 1 to 6, never 0, since zero flags mark a free particle.
        p.flags = static_cast<uint8_t>(random(6) + 1);
        if (kind == DOTS) {
            p.x = static_cast<int16_t>(x + (random(20) - 10) * 32);
            p.y = static_cast<int16_t>(y + (random(16) - 8) * 32);
        } else {
            p.x = static_cast<int16_t>(x + (random(8) - 4) * 32);
            p.y = static_cast<int16_t>(y + (random(6) - 3) * 32);
        }
        p.vx = speed(lo, hi);
        p.vy = static_cast<int16_t>(speed(lo, hi) * 3 / 4);
    }
    // The two signs take a draw each and test different bits, bit 0 for x and bit 1 for y. Both
    // draws happen even when the speed is 0; skipping one would shift the fields that follow.
    if (random_rand() & 1) p.vx = static_cast<int16_t>(-p.vx);
    if (random_rand() & 2) p.vy = static_cast<int16_t>(-p.vy);
    if (kind == LINES) {
        // A full turn is 160 angle units, so a new line starts within the first quarter. The spin
        // is 1 to 10 either way and never 0, and the half-length is 2 to 9.
        p.angle = random(40);
        p.spin = static_cast<int16_t>(random(10) + 1);
        if (random_rand() & 1) p.spin = static_cast<int16_t>(-p.spin);
        p.half = static_cast<int16_t>(random(8) + 2);
        p.life = static_cast<int8_t>(random(50) + 50);
    } else if (kind == DOTS) {
        p.life = static_cast<int8_t>(random(20) + 30);
    } else {
        p.life = static_cast<int8_t>(random(10) + 10);
    }
    return p;
}

void run_burst(Kind kind, int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi) {
    if (kind == DOTS) burst_dots(x, y, n, lo, hi);
    if (kind == SPARKS) burst_sparks(x, y, n, lo, hi);
    if (kind == LINES) burst_lines(x, y, n, hi);
}

}  // namespace

TEST_F(WaveOne, BurstsFillFieldsInDrawOrder) {
    const BurstCase cases[] = {
        {"ship dots", DOTS, 5000, 6000, 50, 0, 128},
        {"wave-end dots", DOTS, 10240, 7680, 100, 0, 256},
        {"hunter sparks", SPARKS, 3000, 9000, 20, 0, 64},
        {"offset speeds", SPARKS, 3000, 9000, 12, 40, 64},
        {"ship lines", LINES, 8000, 4000, 10, 0, 64},
        {"wave-end lines", LINES, 10240, 7680, 30, 0, 160},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(particles, 0, sizeof particles);
        random_seed(4321);
        run_burst(c.kind, c.x, c.y, c.n, c.lo, c.hi);
        // The generator's state after the burst is kept, then the same seed is replayed through
        // expected_particle. Equal states at the end show that the burst made exactly the expected
        // draws, with none spent on particles it did not make.
        const uint32_t after = random_state();
        random_seed(4321);
        for (int i = 0; i < c.n; ++i) {
            Particle e = expected_particle(c.kind, c.x, c.y, c.lo, c.hi);
            const Particle& p = particles[i];
            ASSERT_EQ(p.flags, e.flags) << i;
            EXPECT_EQ(p.x, e.x) << i;
            EXPECT_EQ(p.y, e.y) << i;
            EXPECT_EQ(p.vx, e.vx) << i;
            EXPECT_EQ(p.vy, e.vy) << i;
            EXPECT_EQ(p.life, e.life) << i;
            if (c.kind == LINES) {
                EXPECT_EQ(p.angle, e.angle) << i;
                EXPECT_EQ(p.spin, e.spin) << i;
                EXPECT_EQ(p.half, e.half) << i;
                EXPECT_TRUE(p.spin != 0 && p.spin >= -10 && p.spin <= 10);
                EXPECT_TRUE(p.half >= 2 && p.half <= 9);
            } else {
                EXPECT_TRUE(p.flags >= 1 && p.flags <= 6);
            }
            // Vertical speeds are three quarters of the horizontal scale.
            EXPECT_LT(std::abs(p.vx), c.hi);
            // The largest speed drawn is hi - 1, and the three quarters are taken after that: for
            // hi = 128 the limit is 127 * 3 / 4 = 95.
            EXPECT_LE(std::abs(p.vy), (c.hi - 1) * 3 / 4);
        }
        EXPECT_EQ(random_state(), after) << "no draws beyond the made particles";
        EXPECT_EQ(particles_in_use(), c.n);
    }
}

TEST_F(WaveOne, BurstsTakeOnlyFreeParticlesInOrder) {
    struct Case {
        const char* name;
        int free_slots[8];
        int free_count;
        int16_t n;
        int made;
    };
    // The number made is the smaller of n and the free slots. With slots 5 to 9 free and n = 3,
    // slots 5, 6 and 7 are filled while 8 and 9 stay free.
    const Case cases[] = {
        {"full array makes nothing", {}, 0, 50, 0},
        {"seven free makes seven", {0, 3, 100, 101, 200, 348, 349}, 7, 50, 7},
        {"stops at n", {5, 6, 7, 8, 9}, 5, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Particle& p : particles) {
            p = Particle{};
            p.flags = 1;
            p.life = 40;
        }
        for (int i = 0; i < c.free_count; ++i) particles[c.free_slots[i]].flags = 0;
        for (Kind k : {DOTS, SPARKS, LINES}) {
            // The burst of the previous kind filled some of these slots, so they are freed again
            // before the next kind runs.
            for (int i = 0; i < c.free_count; ++i) particles[c.free_slots[i]].flags = 0;
            run_burst(k, 5000, 5000, c.n, 0, 64);
            EXPECT_EQ(particles_in_use(), PARTICLE_COUNT - c.free_count + c.made);
            for (int i = 0; i < c.free_count; ++i)
                EXPECT_EQ(particles[c.free_slots[i]].flags != 0, i < c.made) << c.free_slots[i];
        }
    }
}

TEST_F(WaveOne, DotsLiveTheirLifeAndLeaveNothing) {
    struct Case {
        const char* name;
        uint8_t flags;
        int16_t px, py, vx, vy;
        int8_t life;
        int drawn;  // frames in which the dot is on the screen
    };
    // The life is counted down before drawing, so a life of 6 gives 5 pictures. At the right edge
    // the dot moves from 636 to 638 and is drawn, then reaches 640 and dies after one picture. At
    // the top, row 1 less 2 is already off the screen, so nothing is drawn.
    const Case cases[] = {
        {"single moving right", 1, 100, 100, 32, 0, 6, 5},
        {"pair below moving up", 4, 300, 300, 0, -64, 3, 2},
        {"L at rest", 6, 200, 50, 0, 0, 30, 29},
        {"off the right edge dies", 3, 636, 200, 64, 0, 40, 1},
        {"above the top dies", 1, 300, 1, 0, -64, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(vec_buffer, 0, VEC_BYTES);
        std::memset(particles, 0, sizeof particles);
        Particle& p = particles[7];
        p.flags = c.flags;
        p.x = static_cast<int16_t>(c.px * 32);
        p.y = static_cast<int16_t>(c.py * 32);
        p.vx = c.vx;
        p.vy = c.vy;
        p.life = c.life;
        int drawn = 0;
        for (int frame = 0; frame < 100 && particles[7].flags; ++frame) {
            particles_update();
            if (particles[7].flags) {
                ++drawn;
                const int x = p.x >> 5, y = p.y >> 5;
                // One pixel, plus one to the right and one below if flagged, so the L has three.
                // Counting the whole buffer also shows that the picture of the frame before was
                // erased.
                const int expect = 1 + ((c.flags & PART_RIGHT) != 0) + ((c.flags & PART_BELOW) != 0);
                EXPECT_EQ(lit_all(), expect) << frame;
                EXPECT_TRUE(pixel(x, y));
            }
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(particles[7].flags, 0);
        EXPECT_EQ(lit_all(), 0) << "the last picture is erased";
        EXPECT_EQ(screen_lit(0, 0, 640, 480), 0);
    }
}

TEST_F(WaveOne, DotPairAtTheRightEdgeSpillsToTheNextRow) {
    Particle& p = particles[0];
    p.flags = PART_RIGHT;
    p.x = 639 * 32;
    p.y = 100 * 32;
    p.life = 5;
    particles_update();
    EXPECT_TRUE(pixel(639, 100));
    // The pixel right of column 639 is the next one in the buffer, which is column 0 of the row
    // below.
    EXPECT_TRUE(pixel(0, 101));
    EXPECT_EQ(lit_all(), 2);
    // Presented at once: the screen shows both pixels.
    EXPECT_EQ(screen_lit(639, 100, 640, 101), 1);
    EXPECT_EQ(screen_lit(0, 101, 1, 102), 1);
    particles_update();
    // The pair does not move, so erasing and drawing again must end with the same two pixels, the
    // spilled one included.
    EXPECT_EQ(lit_all(), 2);
}

TEST_F(WaveOne, LineFragmentSpinsAndDiesAtTheMargin) {
    Particle& p = particles[3];
    p.flags = PART_LINE;
    p.x = 20 * 32;
    p.y = 200 * 32;
    p.vx = -96;  // three pixels a frame toward the left margin
    p.angle = 0;
    p.spin = 4;
    p.half = 5;
    p.life = 90;
    particles_update();
    // angle 4 -> table entry 1: half-vector (31*5 >> 5, 5*5 >> 5) = (4, 0).
    EXPECT_EQ(p.angle, 4);
    EXPECT_EQ(p.last_dx, 4);
    EXPECT_EQ(p.last_dy, 0);
    EXPECT_EQ(lit_all(), 9);
    // The centre moved from 640 to 544 world units, pixel 17, and the half-vector reaches 4 pixels
    // to either side: columns 13 to 21, nine pixels.
    for (int x = 13; x <= 21; ++x) EXPECT_TRUE(pixel(x, 200)) << x;
    EXPECT_EQ(screen_lit(0, 190, 40, 210), 9);

    int frames = 1;
    while (p.flags && frames < 20) {
        particles_update();
        ++frames;
        if (p.flags) {
            // 384 world units are the 12 pixels of the margin; a line still alive must not have
            // passed it.
            EXPECT_GE(p.x, 384);
            EXPECT_EQ(lit_all(), 9);
        }
    }
    // x 640 -> 544 -> 448 -> 352: the third update crosses the 12-pixel margin.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(lit_all(), 0);
    EXPECT_EQ(screen_lit(0, 190, 40, 210), 0);
}

TEST_F(WaveOne, NegativeSpinWrapsTheAngle) {
    Particle& p = particles[0];
    p.flags = PART_LINE;
    p.x = 300 * 32;
    p.y = 300 * 32;
    p.angle = 2;
    p.spin = -7;
    p.half = 9;
    p.life = 60;
    particles_update();
    // 2 - 7 = -5 wraps to 155 on the circle of 160 units. The next step, to 148, needs no wrap.
    EXPECT_EQ(p.angle, 155);
    particles_update();
    EXPECT_EQ(p.angle, 148);
    particles_clear();
    EXPECT_EQ(particles_in_use(), 0);
}

TEST_F(WaveOne, StarsKeepOutOfTheFortressAndShineForTheirTime) {
    int first_lit[STAR_COUNT];
    int lit_frames[STAR_COUNT] = {};
    int shortest = 1000, longest = 0, placed = 0;
    for (int& f : first_lit) f = -1;
    int16_t last_timer[STAR_COUNT] = {};
    for (int frame = 0; frame < 3000; ++frame) {
        stars_update();
        for (int i = 0; i < STAR_COUNT; ++i) {
            const Star& s = stars[i];
            // A timer that went up means the star was placed anew, because otherwise it counts
            // down. The frames counted since the last placing are then the earlier star's time on
            // the screen; the count is still 0 at a slot's first placing and is left out.
            if (s.timer > last_timer[i]) {
                ++placed;
                const int32_t dx = s.x - 320, dy = s.y - 240;
                // 7744 is 88 squared: stars must lie more than 88 pixels from the screen's centre,
                // where the fortress stands.
                ASSERT_GT(dx * dx + dy * dy, 7744) << s.x << "," << s.y;
                ASSERT_TRUE(s.x >= 0 && s.x < 640 && s.y >= 0 && s.y < 480);
                ASSERT_FALSE(pixel(s.x, s.y)) << "first drawn in the next frame";
                if (lit_frames[i]) {
                    shortest = std::min(shortest, lit_frames[i]);
                    longest = std::max(longest, lit_frames[i]);
                }
                lit_frames[i] = 0;
            } else if (s.timer > 0) {
                ASSERT_TRUE(pixel(s.x, s.y));
                ++lit_frames[i];
            }
            last_timer[i] = s.timer;
        }
    }
    EXPECT_GT(placed, 500);
    EXPECT_GE(shortest, 79);
    EXPECT_LE(longest, 138);
    // Beyond the outer limits, some stars have to come near both ends of the range, so a fixed
    // lighting time would fail here.
    EXPECT_LT(shortest, 90);
    EXPECT_GT(longest, 125);
}

TEST_F(WaveOne, StarIsLitAgainAfterBeingErased) {
    stars[0] = Star{500, 50, 30};
    stars_update();
    ASSERT_TRUE(pixel(500, 50));
    // Stands for something else that was drawn over the star and then erased. The star has to be
    // plotted again in each update, not just when it is placed, or it would stay dark for the rest
    // of its time.
    vec_unplot(500, 50);
    vec_flush();
    stars_update();
    EXPECT_TRUE(pixel(500, 50));
    EXPECT_EQ(screen_lit(500, 50, 501, 51), 1);
    // The next update counts this down to 0, and that same update must take the star off both the
    // buffer and the screen.
    stars[0].timer = 1;
    stars_update();
    EXPECT_FALSE(pixel(500, 50));
    EXPECT_EQ(screen_lit(500, 50, 501, 51), 0);
}

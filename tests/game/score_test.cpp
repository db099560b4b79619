// Points, extra ships, the fortress bonus, the wave end and the status display.
#include "../common/game_fixture.h"

#include <string>
#include <vector>

TEST_F(WaveOne, ExtraShipsAcrossThresholds) {
    struct Case {
        const char* name;
        int32_t score;
        std::vector<int32_t> awards;
        int32_t score_after;
        int16_t ships_after;
        int32_t next_after;
    };
    const Case cases[] = {
        {"below the threshold", 0, {250, 10, 25}, 285, 5, 10000},
        {"reaching it exactly", 9990, {10}, 10000, 6, 20000},
        {"a segment over it", 9990, {25}, 10015, 6, 20000},
        {"two thresholds, one ship", 9500, {10600}, 20100, 6, 20000},
        {"the second with the next award", 9500, {10600, 10}, 20110, 7, 30000},
        {"one ship per award", 0, {25000, 25, 25}, 25050, 7, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        score = c.score;
        ships = 5;
        next_extra_ship = 10000;
        extra_ship_step = 10000;
        for (int32_t a : c.awards) {
            status_redraw = 0;
            score_add(a);
            EXPECT_EQ(status_redraw, 1);
        }
        EXPECT_EQ(score, c.score_after);
        EXPECT_EQ(ships, c.ships_after);
        EXPECT_EQ(next_extra_ship, c.next_after);
    }
}

TEST_F(WaveOne, FortressBonusCountsTheRingStrengthLeft) {
    struct Case {
        const char* name;
        int singles, doubles;  // segments, filled from ring 0 segment 0 on
        int32_t bonus;
    };
    const Case cases[] = {
        {"all rings gone", 0, 0, 1000},
        {"all double", 0, 48, 10600},
        {"wave 1 untouched", 48, 0, 5800},
        {"a few left", 3, 2, 1700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* s = &ring_strength[0][0];
        std::memset(s, 0, 48);
        for (int i = 0; i < c.doubles; ++i) s[i] = 2;
        for (int i = 0; i < c.singles; ++i) s[c.doubles + i] = 1;
        score = 100;
        ships = 3;
        std::memset(objects, 0, sizeof objects);
        objects[5].type = OBJ_HUNTER;
        objects[5].timer = -500;
        fortress_destroyed_flag = 0;
        wave_end_phase = 0;
        wave_end_counter = 7;
        fortress_destroyed();
        EXPECT_EQ(bonus, c.bonus);
        EXPECT_EQ(score, 100 + c.bonus);
        EXPECT_EQ(fortress_destroyed_flag, 1);
        EXPECT_EQ(wave_end_phase, 1);
        EXPECT_EQ(wave_end_counter, 0);
        EXPECT_EQ(objects[5].timer, 1) << "hunters recalled";
    }
}

TEST_F(WaveOne, HunterShotIsWorth250) {
    max_hunters = 0;
    Object& h = objects[0];
    h.type = OBJ_HUNTER;
    h.rays = 10;
    h.spread = 1;
    h.base = 8;
    h.x = 500 * 32;
    h.y = 100 * 32;
    h.timer = -10;
    shots[0] = Shot{1, 20, h.x, h.y, 0, 0};
    score = 9800;
    objects_update();
    EXPECT_EQ(score, 10050);
    EXPECT_EQ(ships, 6);
}

TEST_F(WaveOne, WaveEndSequenceFrameByFrame) {
    // What each frame of the sequence must add: dot and line particles, and
    // whether the bonus text is on the screen.
    struct Step {
        int dots, lines;
    };
    std::vector<Step> expect(203, Step{0, 0});
    expect[1] = {100, 0};   // the collapse
    expect[21] = {0, 20};   // phase 2 begins
    expect[22] = {100, 0};  // the second explosion
    expect[36] = {100, 30};
    const int text_from = 21 + 120, last = 21 + 181;

    ASSERT_TRUE(font_loaded);
    std::memset(ring_strength, 2, sizeof ring_strength);
    score = 0;
    fortress_destroyed();
    ASSERT_EQ(bonus, 10600);
    std::memset(vec_buffer, 0, VEC_BYTES);
    vec_present_all();

    int prev_dots = 0, prev_lines = 0;
    for (int frame = 1; frame <= last; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(fortress_destroyed_flag, 1);
        wave_end_step();
        int dots = 0, lines = 0;
        for (const Particle& p : particles) {
            if (p.flags & PART_LINE)
                ++lines;
            else if (p.flags)
                ++dots;
        }
        EXPECT_EQ(dots - prev_dots, expect[frame].dots);
        EXPECT_EQ(lines - prev_lines, expect[frame].lines);
        prev_dots = dots;
        prev_lines = lines;
        if (frame <= 20) {
            EXPECT_EQ(wave_end_phase, 1);
        }
        if (frame > 21 && frame < last) {
            EXPECT_EQ(wave_end_phase, 2);
            EXPECT_EQ(wave_end_counter, frame - 21);
        }
        // The bonus text, drawn straight from the counter's 120th frame on.
        const bool text = lit(250, 80, 420, 120) > 0;
        EXPECT_EQ(text, frame >= text_from) << "bonus text";
        if (frame == text_from) {
            EXPECT_GT(screen_lit(250, 80, 420, 120), 0);
        }
    }
    // The last step ends the sequence; the next frame sets up a new wave.
    EXPECT_EQ(fortress_destroyed_flag, 0);
    EXPECT_EQ(wave_in_progress, 0);
    EXPECT_EQ(wave_end_phase, 0);
    EXPECT_EQ(wave_end_counter, 0);
    EXPECT_EQ(score, 10600);
}

TEST_F(WaveOne, StatusClearsTheOldScoreByItsWidth) {
    struct Case {
        int32_t score;
        const char* text;
    };
    const Case cases[] = {{0, "  0"}, {99999, "  99999"}, {100000, "  100000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::memset(vec_buffer, 0, VEC_BYTES);
        for (int row = 3; row <= 18; ++row) std::memset(vec_buffer + 80 * row, 0xFF, 20);
        score = c.score;
        ships = 1;
        status_redraw = 1;
        status_draw();
        EXPECT_EQ(status_redraw, 0);
        const int len = static_cast<int>(std::strlen(c.text));
        const int cleared = len * 10 / 8 + 2;
        const int text_end = (8 + 10 * (len - 1) + 5) / 8;  // last byte of the text's cells
        for (int row = 4; row <= 17; ++row) {
            for (int b = text_end + 1; b < cleared; ++b)
                EXPECT_EQ(vec_buffer[80 * row + b], 0) << row << ":" << b;
            for (int b = cleared; b < 20; ++b)
                EXPECT_EQ(vec_buffer[80 * row + b], 0xFF) << row << ":" << b;
        }
        for (int b = 0; b < 20; ++b) {
            EXPECT_EQ(vec_buffer[80 * 3 + b], 0xFF);
            EXPECT_EQ(vec_buffer[80 * 18 + b], 0xFF);
        }
    }
}

// The status display clears rows 4 to 17 around its text at y = 10: every
// character of the stroke font has to lie within them, or a redraw leaves
// marks of the old text.
TEST_F(WaveOne, EveryCharacterOfTheFontLiesInTheClearedRows) {
    ASSERT_TRUE(font_loaded);
    for (int code = 33; code < 127; ++code) {
        std::memset(vec_buffer, 0, VEC_BYTES);
        vec_glyph(28, 10, static_cast<uint8_t>(code));
        EXPECT_GT(lit(18, 0, 39, 40), 0) << char(code);
        EXPECT_EQ(lit(0, 0, 640, 4) + lit(0, 18, 640, 480), 0) << char(code);
    }
}

// Redrawing the score over the one before leaves only the new digits: each
// redraw is compared with the same score drawn on a clear screen.  The
// scores run through every value of every digit, and every width.
TEST_F(WaveOne, EveryScoreLeavesOnlyItsOwnDigits) {
    ASSERT_TRUE(font_loaded);
    constexpr int kRows = 24;
    std::vector<uint8_t> seen(80 * kRows);
    ships = 3;
    std::memset(vec_buffer, 0, VEC_BYTES);
    std::string failures;
    auto draw = [](int32_t s) {
        score = s;
        status_redraw = 1;
        status_draw();
    };
    for (int32_t s = 0; s <= 99999 && failures.size() < 200; ++s) {
        draw(s);
        std::memcpy(seen.data(), vec_buffer, seen.size());
        std::memset(vec_buffer, 0, seen.size());
        draw(s);
        if (std::memcmp(seen.data(), vec_buffer, seen.size()) != 0) failures += " " + std::to_string(s);
        // What the screen shows is what the buffer holds.
        if (s % 9973 == 0) {
            EXPECT_EQ(screen_lit(0, 0, 160, kRows), lit(0, 0, 160, kRows)) << s;
        }
    }
    EXPECT_EQ(failures, "") << "scores that left marks of the one before";
    EXPECT_EQ(screen_lit(0, 0, 160, kRows), lit(0, 0, 160, kRows));
}

TEST_F(WaveOne, StatusShowsTheSpareShips) {
    struct Case {
        int16_t ships;
        int icons;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {5, 4}, {6, 5}, {9, 5}, {0, 0}};
    // Draw a full row first, so that a fall in ships has icons to erase.
    ships = 6;
    status_redraw = 1;
    status_draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ships);
        ships = c.ships;
        score = 1234;
        status_redraw = 1;
        status_draw();
        for (int i = 0; i < 5; ++i) {
            const int x = 570 + 15 * i;
            EXPECT_EQ(pixel(x, 8), i < c.icons) << i;
            EXPECT_EQ(screen_lit(x - 4, 0, x + 4, 18) > 0, i < c.icons) << i;
        }
        EXPECT_EQ(lit(640 - 2, 0, 640, 20), 0);
    }
}

TEST_F(WaveOne, StatusRedrawsOnlyWhenAsked) {
    score = 777;
    ships = 3;
    status_redraw = 0;
    status_draw();
    EXPECT_EQ(lit_all(), 0);
    EXPECT_EQ(screen_lit(0, 0, 640, 480), 0);
    status_redraw = 1;
    status_draw();
    EXPECT_EQ(status_redraw, 0);
    EXPECT_EQ(screen_lit(565, 0, 640, 20), lit(565, 0, 640, 20));
    EXPECT_GT(lit(565, 0, 640, 20), 0);
    if (font_loaded) {
        EXPECT_GT(lit(8, 0, 80, 25), 0);
        EXPECT_EQ(screen_lit(0, 0, 100, 25), lit(0, 0, 100, 25));
    }
}

TEST_F(WaveOne, RingHitsScoreByWhatRemains) {
    // One double segment across a shot's path; every other segment gone.
    std::memset(ring_strength, 0, sizeof ring_strength);
    ring_strength[2][0] = 2;
    segment_line[2][0] = SegmentLine{380, 230, 380, 250};
    const int32_t expect_score[] = {10, 35};
    const uint8_t expect_strength[] = {1, 0};
    for (int hit = 0; hit < 2; ++hit) {
        SCOPED_TRACE(hit);
        std::memset(shots, 0, sizeof shots);
        std::memset(objects, 0, sizeof objects);
        shots[0] = Shot{1, 40, 375 * 32, 240 * 32, 320, 0};
        shots_update();
        EXPECT_EQ(shots[0].active, 0) << "the shot ends at the segment";
        EXPECT_EQ(ring_strength[2][0], expect_strength[hit]);
        EXPECT_EQ(score, expect_score[hit]);
        EXPECT_EQ(objects_of(OBJ_SPARK), 1) << "a spark where it hit";
    }
}

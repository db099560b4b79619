// Shapes drawn into the mono frame buffer: exact pixels for known arguments,
// the limiting at the screen's edges, and erase forms that undo set forms.
#include "../common/game_fixture.h"

namespace {

class ShapesTest : public QuietWave {};

// Ship at the screen centre, heading 0: the outline's eight vertices.
TEST_F(ShapesTest, ShipOutlineVerticesAndOpenNose) {
    ship_draw(10240, 7680, 0, 0, 1);
    const int vertices[8][2] = {{339, 243}, {301, 245}, {306, 253}, {320, 252},
                                {320, 228}, {306, 226}, {301, 234}, {339, 236}};
    for (const auto& v : vertices) EXPECT_TRUE(pixel(v[0], v[1])) << v[0] << "," << v[1];
    for (int y = 237; y <= 242; ++y) EXPECT_FALSE(pixel(339, y)) << "nose closed at y " << y;
    EXPECT_FALSE(pixel(295, 240)) << "flame drawn without thrust";

    ship_draw(10240, 7680, 0, 1, 1);
    EXPECT_TRUE(pixel(295, 240));  // flame tip, 25 pixels behind
    EXPECT_TRUE(pixel(316, 239));
    EXPECT_TRUE(pixel(316, 240));
}

TEST_F(ShapesTest, ShipNearTheEdgeIsLimitedVertexByVertex) {
    ship_draw(3 * 32, 245 * 32, 0, 1, 1);
    EXPECT_TRUE(pixel(0, 250));  // vertex (18, 20) limited to x = 0
    for (const auto& p : lit_pixels()) EXPECT_LT(p.first, 100) << "line wrapped to x " << p.first;
}

TEST_F(ShapesTest, ShotIsADiamondOfEightPixels) {
    shot_draw(100 * 32 + 31, 100 * 32, 1);  // pixel coordinates come from a shift
    const PixelSet want = {{100, 98}, {101, 99}, {102, 100}, {101, 101},
                           {100, 102}, {99, 101}, {98, 100}, {99, 99}};
    EXPECT_EQ(lit_pixels(), want);
}

TEST_F(ShapesTest, CannonDirectionsShareHalves) {
    cannon_draw(0, 1);
    for (int x = 310; x <= 342; ++x) EXPECT_TRUE(pixel(x, 240)) << x;  // points 6 to 7
    const PixelSet at0 = lit_pixels();
    clear_buffer();
    cannon_draw(1, 1);
    EXPECT_EQ(lit_pixels(), at0);
    clear_buffer();
    cannon_draw(2, 1);
    EXPECT_NE(lit_pixels(), at0);
}

TEST_F(ShapesTest, ObjectRaysStopAtTheScreenEdge) {
    Object o{};
    o.type = OBJ_SPARK;
    o.rays = 2;
    o.x = 2 * 32;
    o.y = 100 * 32;
    o.dx[0] = -10;  // would leave the screen on the left
    o.dy[0] = 0;
    o.dx[1] = 0;
    o.dy[1] = 3;
    object_draw(&o, 1);
    const PixelSet want = {{0, 100}, {1, 100}, {2, 100}, {2, 101}, {2, 102}, {2, 103}};
    EXPECT_EQ(lit_pixels(), want);
}

TEST_F(ShapesTest, LifeIconIsAnUprightArrow) {
    life_icon_draw(570, 2, 1);
    PixelSet want;
    for (int y = 2; y <= 14; ++y) want.insert({570, y});
    for (int y = 8; y <= 14; ++y) {
        want.insert({567, y});
        want.insert({573, y});
    }
    // Up-left from the stem back to the left side, the long diagonal from
    // the bottom left to the top right, and back down to the stem.
    for (const auto& p : std::initializer_list<std::pair<int, int>>{
             {569, 10}, {568, 9}, {568, 13}, {569, 12}, {571, 10}, {572, 9}, {572, 13}, {571, 12}})
        want.insert(p);
    EXPECT_EQ(lit_pixels(), want);
}

// Each shape drawn and then erased with the same arguments leaves nothing.
TEST_F(ShapesTest, EraseFormsUndoSetForms) {
    Object o{};
    o.rays = 10;
    for (int i = 0; i < 10; ++i) {
        o.dx[i] = static_cast<int8_t>(i * 3 - 15);
        o.dy[i] = static_cast<int8_t>(12 - i * 2);
    }
    o.x = 200 * 32;
    o.y = 300 * 32;
    struct Case {
        const char* name;
        void (*draw)(const Object&, int);
    } cases[] = {
        {"ship", [](const Object&, int s) { ship_draw(5000, 4000, 17, 1, s); }},
        {"shot", [](const Object&, int s) { shot_draw(5000, 4000, s); }},
        {"cannon", [](const Object&, int s) { cannon_draw(57, s); }},
        {"object", [](const Object& ob, int s) { object_draw(&ob, s); }},
        {"icon", [](const Object&, int s) { life_icon_draw(600, 2, s); }},
    };
    for (const auto& c : cases) {
        clear_buffer();
        c.draw(o, 1);
        EXPECT_GT(lit_count(), 0) << c.name;
        EXPECT_NE(vec_band.first_col, VEC_BAND_EMPTY) << c.name;
        c.draw(o, 0);
        EXPECT_EQ(lit_count(), 0) << c.name;
    }
}

}  // namespace

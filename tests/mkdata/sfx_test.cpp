// The effect builder: recipes in, a database the loader reads out; a bad
// recipe stops the build with a message instead of writing a file.
#include <sys/stat.h>

#include "../assets/assets_fixture.h"
#include "mkdata.h"

// Writes text recipes into an sfx directory below the fixture's temporary one, runs the effect
// builder over it and checks the result. A good build goes on through db_load and db_lock, so
// builder and loader must agree on the format; a bad one must leave no .dbo. Recipes stay between
// builds and are built together, so a test removes those it no longer wants.
class SfxBuildTest : public AssetsTest {
protected:
    std::string recipes() {
        const std::string d = dir + "/sfx";
        // Each recipe() call comes through here; from the second on mkdir fails because the
        // directory exists, which does no harm.
        mkdir(d.c_str(), 0700);
        return d;
    }
    void recipe(const std::string& name, const std::string& text) {
        write(recipes() + "/" + name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void TearDown() override {
        std::remove((dir + "/ksnsfx.dbo").c_str());
        std::remove((dir + "/ksnsfx.dbk").c_str());
        AssetsTest::TearDown();
        // rmdir takes only an empty directory, so sfx goes before the directory that holds it.
        rmdir((dir + "/sfx").c_str());
        rmdir(dir.c_str());
    }
};

const char* const kTone =
    "effect 7\nname tone\npriority 3\ncoding delta\nlength 0.05\npeak 0.5\n"
    "layer wave=sine dur=0.05 f0=1000 amp=1  # a plain beep\n";

TEST_F(SfxBuildTest, RecipesBecomeALoadableDatabase) {
    recipe("a.txt", kTone);
    recipe("b.txt", "effect 3\nname hiss\nlength 0.02\nlayer wave=noise dur=0.02 lp0=3000 seed=4\n");
    ASSERT_TRUE(mkdata::build_sfx(dir, dir));
    config.ems_kb = 0;
    boot();
    emm_initialize();
    db_record db{};
    ASSERT_EQ(db_load(&db, (dir + "/ksnsfx").c_str(), ATNUM | TRYEMM | TOSIGNED | KEEPNAMES), 0);
    // Effect numbers index the table, so the count is the highest number plus one: 7 + 1, though
    // the recipes fill just 3 and 7.
    EXPECT_EQ(db.count, 8);
    EXPECT_STREQ(db_name(&db, 7), "tone");
    EXPECT_EQ(db.entries[7].coding, 1);
    EXPECT_EQ(db.entries[7].priority, 3);
    // 1102 samples for 0.05 s fits a rate of 22050 a second: 1102.5 with the fraction dropped.
    EXPECT_EQ(db.entries[7].length, 1102u);
    EXPECT_EQ(db.entries[3].coding, 0);
    // Signed after loading: silence is 0 at both ends, the peak is half scale.
    uint32_t length = 0;
    int8_t* p = reinterpret_cast<int8_t*>(db_lock(&db, 7, &length, 0));
    ASSERT_NE(p, nullptr);
    int top = 0;
    for (uint32_t i = 0; i < length; ++i) top = std::max(top, std::abs(int(p[i])));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[length - 1], 0);
    EXPECT_NEAR(top, 64, 2);
    db_unlock(&db);
    release(db);
}

TEST_F(SfxBuildTest, BadRecipesStopTheBuild) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"unknown setting", std::string(kTone) + "volume 3\n"},
        {"bad layer key", "effect 1\nname x\nlength 0.1\nlayer wave=sine dur=0.1 pitch=3\n"},
        {"bad wave", "effect 1\nname x\nlength 0.1\nlayer wave=organ dur=0.1\n"},
        {"no name", "effect 1\nlength 0.1\nlayer dur=0.1\n"},
        {"comma in name", "effect 1\nname a,b\nlength 0.1\nlayer dur=0.1\n"},
        {"no layers", "effect 1\nname x\nlength 0.1\n"},
        {"peak too high", "effect 1\nname x\nlength 0.1\npeak 1.2\nlayer dur=0.1\n"},
        {"number too high", "effect 2114\nname x\nlength 0.1\nlayer dur=0.1\n"},
    };
    for (const auto& c : cases) {
        recipe("bad.txt", c.text);
        EXPECT_FALSE(mkdata::build_sfx(dir, dir)) << c.name;
        EXPECT_NE(access((dir + "/ksnsfx.dbo").c_str(), F_OK), 0) << c.name;
    }
    // bad.txt has to go first, or the last build would fail over it and not over the number 7
    // given twice.
    std::remove((recipes() + "/bad.txt").c_str());
    recipe("a.txt", kTone);
    recipe("b.txt", kTone);
    EXPECT_FALSE(mkdata::build_sfx(dir, dir)) << "the same number twice";
}

// The game's folders and the window's settings file: which folder becomes
// the PC's, data read from the install when that folder lacks it (and only
// then, and only for reading), and the settings file written with its
// defaults on first run, read line by line after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/common/dirs.h"
#include "pc/dos.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A scratch folder that is the working directory while the test runs, with
// XDG_DATA_HOME and XDG_CONFIG_HOME inside it.
class Dirs : public testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        char tmpl[] = "/tmp/kestrion-dirs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(chdir(root_.c_str()), 0);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
        std::system(("rm -rf '" + root_ + "'").c_str());
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string here() {
        char cwd[PATH_MAX];
        return getcwd(cwd, sizeof cwd) ? cwd : "";
    }
    std::string root_, old_cwd_;
};

TEST_F(Dirs, TheFolderThatBecomesThePcs) {
    // A working directory with the game's data stays the PC's, options as given.
    mkdir("game", 0700);
    write("game/lumo.lcr", "logo");
    ASSERT_EQ(chdir("game"), 0);
    host::Options stay;
    stay.script = "s.txt";
    std::string error;
    ASSERT_TRUE(host::enter_game_dir(stay, error)) << error;
    EXPECT_EQ(here(), root_ + "/game");
    EXPECT_EQ(stay.script, "s.txt");
    EXPECT_TRUE(stay.data_dirs.empty());  // nothing stands in for its files

    // Elsewhere: the per-user folder, created, with the options' names
    // keeping their meaning.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    host::Options away;
    away.script = "s.txt";
    away.record = "/abs/j.txt";
    ASSERT_TRUE(host::enter_game_dir(away, error)) << error;
    EXPECT_EQ(here(), root_ + "/data/kestrion");
    EXPECT_EQ(away.script, root_ + "/s.txt");
    EXPECT_EQ(away.out, root_ + "/.");
    EXPECT_EQ(away.record, "/abs/j.txt");

    // --dir: that folder, created.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    host::Options given;
    given.dir = "saves/one";
    ASSERT_TRUE(host::enter_game_dir(given, error)) << error;
    EXPECT_EQ(here(), root_ + "/saves/one");

    // A folder that cannot be made is an error that names it.
    ASSERT_EQ(chdir(root_.c_str()), 0);
    write("file", "x");
    host::Options blocked;
    blocked.dir = "file/sub";
    EXPECT_FALSE(host::enter_game_dir(blocked, error));
    EXPECT_NE(error.find("file/sub"), std::string::npos) << error;
}

TEST_F(Dirs, DataTheFolderLacksIsReadFromTheInstall) {
    mkdir("share", 0700);
    mkdir("game", 0700);
    write("share/ksnf4.f", "installed font");
    write("share/readme.ksn", "installed help");
    write("game/readme.ksn", "own help");
    ASSERT_EQ(chdir("game"), 0);
    pc::Config config;
    config.data_dirs = {root_ + "/share"};
    ASSERT_TRUE(pc::start(config, nullptr));
    auto read = [](const char* name) {
        std::string text;
        if (FILE* f = dos_fopen(name, "rb")) {
            char buf[64];
            const size_t n = fread(buf, 1, sizeof buf, f);
            text.assign(buf, n);
            fclose(f);
        }
        return text;
    };
    EXPECT_EQ(read("KSNF4.F"), "installed font");  // missing here: the install's, in any case
    EXPECT_EQ(read("readme.ksn"), "own help");      // the folder's own comes first
    EXPECT_EQ(read("..\\..\\etc\\passwd"), "");      // never above the data folder's root
    // Written files go to the PC's folder, never to the install.
    FILE* w = dos_fopen("ksnf4.f", "wb");
    ASSERT_NE(w, nullptr);
    fputs("mine", w);
    fclose(w);
    EXPECT_EQ(read_all(root_ + "/share/ksnf4.f"), "installed font");
    EXPECT_EQ(read("ksnf4.f"), "mine");
    // Opened for update, a missing file is not taken from the install.
    EXPECT_EQ(dos_fopen("readme2.ksn", "r+b"), nullptr);
    pc::start(pc::Config{}, nullptr);
}

TEST_F(Dirs, SettingsFileWrittenOnFirstRunThenRead) {
    const std::string path = root_ + "/config/kestrion/kestrion.conf";
    EXPECT_EQ(host::settings_path(), path);
    host::Options first;
    host::load_settings(first, nullptr);
    EXPECT_EQ(read_all(path), host::default_settings_text());
    EXPECT_EQ(first.scaling, host::Scaling::Auto);

    write(path, "scaling = fit\nfullscreen = yes\n  pause-inactive=yes  \njoy-deadzone = 25\naudio-device = USB Audio\n"
                "pad = stick\nvolume = 35\n");
    host::Options second;
    host::load_settings(second, nullptr);
    EXPECT_EQ(second.scaling, host::Scaling::Fit);
    EXPECT_EQ(second.pad, host::PadChoice::Stick);
    EXPECT_EQ(second.volume, 35);
    EXPECT_TRUE(second.fullscreen);
    EXPECT_TRUE(second.pause_inactive);
    EXPECT_EQ(second.joy_deadzone, 25);
    EXPECT_EQ(second.audio_device, "USB Audio");
    EXPECT_NE(read_all(path).find("scaling = fit"), std::string::npos);  // never rewritten
}

TEST_F(Dirs, DefaultSettingsAreTheDefaults) {
    host::Options changed;
    changed.scaling = host::Scaling::Sharp;
    changed.fullscreen = changed.pause_inactive = true;
    changed.joy_deadzone = 40;
    changed.pad = host::PadChoice::Stick;
    changed.volume = 5;
    changed.audio_device = "x";
    host::apply_settings(host::default_settings_text(), "kestrion.conf", changed, nullptr);
    const host::Options defaults;
    EXPECT_EQ(changed.scaling, defaults.scaling);
    EXPECT_EQ(changed.pad, defaults.pad);
    EXPECT_EQ(changed.volume, defaults.volume);
    EXPECT_EQ(changed.fullscreen, defaults.fullscreen);
    EXPECT_EQ(changed.pause_inactive, defaults.pause_inactive);
    EXPECT_EQ(changed.joy_deadzone, defaults.joy_deadzone);
    EXPECT_EQ(changed.audio_device, defaults.audio_device);
}

TEST_F(Dirs, BadSettingLinesAreNamedAndSkipped) {
    struct Case {
        const char* line;
    } cases[] = {{"scaling = stretch"}, {"fullscreen = 1"}, {"joy-deadzone = 91"}, {"joy-deadzone = -1"},
                 {"joy-deadzone = 5%"}, {"volume = 101"},   {"pad = both"},
                 {"scaling = Sharp"},   {"just words"},      {"pause-inactive ="}};
    for (const Case& c : cases) {
        host::Options o;
        FILE* err = tmpfile();
        host::apply_settings(std::string("# comment\n") + c.line + "\nscaling = fit\n", "k.conf", o, err);
        rewind(err);
        char buf[256] = {0};
        const bool said = fgets(buf, sizeof buf, err) != nullptr;
        fclose(err);
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(said);
        EXPECT_EQ(std::string(buf).rfind("kestrion: k.conf:2: ", 0), 0u) << buf;
        EXPECT_EQ(o.scaling, host::Scaling::Fit);  // the lines after still apply
        EXPECT_EQ(o.volume, 100);
        EXPECT_EQ(o.pad, host::PadChoice::Keys);
        EXPECT_EQ(o.joy_deadzone, 10);
    }
}

}  // namespace

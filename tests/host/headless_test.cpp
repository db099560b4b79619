// The headless host on the real machine: how long a run lasts, the script's
// events reaching the machine at their times, the close request at the end,
// screenshots at the mode's own size, and the printer's paper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/headless/headless.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

bool closed = false;
uint64_t closed_at = 0;
void on_close() {
    if (!closed) closed_at = pc::clock();
    closed = true;
}

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kestrion-headless-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        closed = false;
        closed_at = 0;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string write_script(const std::string& text) {
        const std::string path = dir_ + "/script.txt";
        std::ofstream(path) << text;
        return path;
    }
    // Runs the machine with the host until the close handler has run or
    // `limit_s` seconds of machine time have passed.
    void run(host::HeadlessHost& h, double limit_s) {
        pc::start(pc::Config{}, &h);
        pc::set_close_handler(on_close);
        const uint64_t limit = static_cast<uint64_t>(limit_s * pc::kPitHz);
        while (!closed && pc::clock() < limit) spin_loop(100);
    }
    std::string dir_;
};

double seconds(uint64_t clocks) { return static_cast<double>(clocks) / pc::kPitHz; }

TEST_F(HeadlessRun, LengthOfARun) {
    struct Case {
        const char* script;  // nullptr: no script
        double seconds_option;
        double end_s;
    };
    const Case cases[] = {
        {nullptr, 0, 10.0},                   // neither: ten seconds
        {nullptr, 2.5, 2.5},                  // --seconds alone
        {"wait 1s\nkey a\n", 0, 1.03},        // the script's end, after the release
        {"wait 1s\n", 4, 4.0},                // --seconds asks for more
        {"wait 6s\nshot x.png\n", 2, 2.0},    // --seconds cuts the script short
        {"wait 1s\nexit\nwait 5s\n", 0, 1.0}, // exit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "(no script)");
        closed = false;
        host::Options o;
        o.headless = true;
        o.out = dir_;
        o.seconds = c.seconds_option;
        if (c.script) o.script = write_script(c.script);
        host::HeadlessHost h;
        std::string error;
        ASSERT_TRUE(h.open(o, error)) << error;
        if (!c.script || std::string(c.script).find("exit") == std::string::npos) {
            EXPECT_NEAR(seconds(h.end_time()), c.end_s, 0.001);
        }
        run(h, 60);
        ASSERT_TRUE(closed);
        // The close request reaches the program at its next PC call.
        EXPECT_NEAR(seconds(closed_at), c.end_s, 0.01);
        h.finish();
    }
    EXPECT_EQ(access((dir_ + "/x.png").c_str(), F_OK), -1) << "a shot after the end was taken";
}

TEST_F(HeadlessRun, IdleJumpsButNotPastTheScript) {
    host::Options o;
    o.headless = true;
    o.out = dir_;
    o.script = write_script("wait 700ms\nshot a.png\nwait 1s\n");
    host::HeadlessHost h;
    std::string error;
    ASSERT_TRUE(h.open(o, error)) << error;
    pc::start(pc::Config{}, &h);
    pc::set_close_handler(on_close);
    // Nothing planned for a minute: the virtual clock stops at the shot.
    const uint64_t reached = h.idle_until(60 * pc::kPitHz);
    EXPECT_EQ(reached, pc::ms_to_clocks(700));
    EXPECT_EQ(access((dir_ + "/a.png").c_str(), F_OK), 0);
    // ... and next at the end of the run.
    EXPECT_EQ(h.idle_until(60 * pc::kPitHz), pc::ms_to_clocks(1700));
    h.finish();
}

TEST_F(HeadlessRun, ShotHasTheModeSize) {
    host::Options o;
    o.headless = true;
    o.out = dir_;
    o.script = write_script("wait 10ms\nshot text.png\n");
    host::HeadlessHost h;
    std::string error;
    ASSERT_TRUE(h.open(o, error)) << error;
    run(h, 5);
    ASSERT_TRUE(closed);
    std::ifstream f(dir_ + "/text.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    };
    pc::Picture now;
    pc::render(now);
    EXPECT_EQ(be32(16), static_cast<uint32_t>(now.width));
    EXPECT_EQ(be32(20), static_cast<uint32_t>(now.height));
    EXPECT_EQ(now.width, 640);  // the machine starts in text mode
    EXPECT_EQ(now.height, 400);
    h.finish();
}

TEST_F(HeadlessRun, PrinterPaperIsUnderTheOutputFolder) {
    host::Options o;
    o.headless = true;
    o.out = dir_;
    host::HeadlessHost h;
    std::string error;
    ASSERT_TRUE(h.open(o, error)) << error;
    pc::start(pc::Config{}, &h);
    EXPECT_EQ(prn_puts("one\r\n"), 5);
    EXPECT_EQ(prn_putc(0), 0);  // bytes go out unchanged
    std::ifstream in(dir_ + "/kestrion.prn", std::ios::binary);
    const std::string paper((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(paper, std::string("one\r\n\0", 6));
    // A machine with no host to keep its paper reports the printer's error.
    pc::start(pc::Config{}, nullptr);
    EXPECT_EQ(prn_putc('x'), -1);
    h.finish();
}

TEST_F(HeadlessRun, OpenFailures) {
    host::Options o;
    o.headless = true;
    o.out = dir_;
    o.script = dir_ + "/missing.txt";
    host::HeadlessHost h;
    std::string error;
    EXPECT_FALSE(h.open(o, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);

    const std::string file = dir_ + "/plain-file";
    std::ofstream(file) << "x";
    host::Options o2;
    o2.headless = true;
    o2.out = file;  // not a folder
    host::HeadlessHost h2;
    EXPECT_FALSE(h2.open(o2, error));

    host::Options o3;
    o3.headless = true;
    o3.out = dir_ + "/new-folder";  // created when missing
    host::HeadlessHost h3;
    EXPECT_TRUE(h3.open(o3, error)) << error;
    EXPECT_EQ(access(o3.out.c_str(), F_OK), 0);
}

}  // namespace

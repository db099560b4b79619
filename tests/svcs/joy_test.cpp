// The joystick: the settings file read, normalised and written back, the
// readings turned into positions, the port variable, and the quick
// calibration's ways out.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

std::string g_console;
void console_sink(const char* data, size_t len) { g_console.append(data, len); }

class Joystick : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        pc::dos_setenv("ZAM_JOYSTICK", nullptr);
        kbd_reset_state();
        tick_reset_state();
        joy_reset_state();
        g_console.clear();
        pc::set_stdout_sink(console_sink);
    }
    void TearDown() override {
        pc::set_stdout_sink(nullptr);
        pc::dos_setenv("ZAM_JOYSTICK", nullptr);
        joy_reset_state();
        kbd_release();
        InTempDir::TearDown();
    }
    void file(const std::string& text) { write_bytes("joystick.ksn", bytes_of(text)); }
    static std::string text_of(const std::string& path) {
        const auto b = read_bytes(path);
        return std::string(b.begin(), b.end());
    }
    // The file after `text` was read and written back.
    std::string saved_after(const std::string& text) {
        file(text);
        joy_reset_state();
        joy_init();
        joy_save();
        return text_of("joystick.ksn");
    }
    // A key typed on the PC keyboard, into the BIOS buffer.
    static void type_key(uint8_t scan) {
        pc::key_byte(scan);
        pc::key_byte(uint8_t(scan | 0x80));
        for (int i = 0; i < 8; ++i) inportb(0x64);
    }
    // Raw counts of the model's port for a stick held at (x, y).
    static void raw_at(double x, double y, int16_t& rx, int16_t& ry) {
        pc::joy_input(x, y, 0);
        joy_read_raw();
        rx = joy_raw[0];
        ry = joy_raw[1];
    }
};

TEST_F(Joystick, FileIsReadNormalisedAndCentredWhenNoZLine) {
    struct Case {
        const char* text;
        JoySettings want;  // left, right, top, bottom, cx, cy, xr, yr, axes, port, limit, calibrated
        int16_t enabled;
    } cases[] = {
        // Stops the wrong way round are sorted around the centre.
        {"L100\nR50\nT20\nB400\nZ75,75\nC1\nJ1 ; on/off\n", {50, 100, 20, 400, 75, 75, 100, 100, 2, 0x201, 5000, 1}, 1},
        // No centre line: halfway between the stops.
        {"L30\nR331\nT40\nB141\n", {30, 331, 40, 141, 180, 90, 100, 100, 2, 0x201, 5000, 0}, 0},
        // A centre x alone is not a centre.
        {"L0\nR100\nT0\nB50\nZ90\n", {0, 100, 0, 50, 50, 25, 100, 100, 2, 0x201, 5000, 0}, 0},
        // Lower case letters, comments, the port in hexadecimal up to the H,
        // and a range of 0 giving 100 for both.
        {"; joystick calib data\n\np0200H ; portno\nl10\nr500\nt10\nb500\nx0\ny7\nz200,210\n",
         {10, 500, 10, 500, 200, 210, 100, 100, 2, 0x200, 5000, 0}, 0},
        // Stops closer than 10 counts are pushed apart.
        {"L100\nR100\nT5\nB8\nZ100,6\n", {100, 120, 5, 25, 110, 15, 100, 100, 2, 0x201, 5000, 0}, 0},
        // Lines that are not settings change nothing.
        {"Lx\n#L5\n\nQ9\n", {20, 400, 20, 400, 210, 210, 100, 100, 2, 0x201, 5000, 0}, 0},
    };
    for (const Case& c : cases) {
        joy_reset_state();
        file(c.text);
        joy_init();
        const JoySettings& s = joy_settings;
        const JoySettings& w = c.want;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.left, w.left);
        EXPECT_EQ(s.right, w.right);
        EXPECT_EQ(s.top, w.top);
        EXPECT_EQ(s.bottom, w.bottom);
        EXPECT_EQ(s.centre_x, w.centre_x);
        EXPECT_EQ(s.centre_y, w.centre_y);
        EXPECT_EQ(s.x_range, w.x_range);
        EXPECT_EQ(s.y_range, w.y_range);
        EXPECT_EQ(s.port, w.port);
        EXPECT_EQ(s.calibrated, w.calibrated);
        EXPECT_EQ(joy_enabled, c.enabled);
    }
}

TEST_F(Joystick, SavedFileHasTheLinesAndReadsBack) {
    file("L50\nR600\nT60\nB700\nZ300,310\nP0200H\nJ1\nC1\nX80\nY90\n");
    joy_init();
    joy_save();
    EXPECT_EQ(text_of("joystick.ksn"),
              "; joystick calib data\n\nC1\nJ1 ; on/off\nP0200H ; portno\nL50\nT60\nR600\nB700\nX80\nY90\nZ300,310\n");
    const JoySettings before = joy_settings;
    joy_reset_state();
    joy_init();
    EXPECT_EQ(0, std::memcmp(&before, &joy_settings, sizeof before));
    EXPECT_EQ(joy_enabled, 1);
    EXPECT_EQ(listing(), (std::vector<std::string>{"joystick.ksn", "joystick.ksn.lock"}));  // the save's lock stays
}

// The file holds 16-bit figures: a line whose figure 16 bits cannot hold is
// ignored as a comment is, so the setting keeps its value and the file is
// never written back with a figure nobody gave.
TEST_F(Joystick, FiguresBeyond16BitsAreIgnoredNotWrapped) {
    const std::string good = "L50\nR600\nT60\nB700\nZ300,310\nP0200H\nJ1\nC1\nX80\nY90\n";
    const std::string written =
        "; joystick calib data\n\nC1\nJ1 ; on/off\nP0200H ; portno\nL50\nT60\nR600\nB700\nX80\nY90\nZ300,310\n";
    ASSERT_EQ(saved_after(good), written);
    // Each line that follows a good one of its letter and cannot be held in
    // 16 bits leaves the good one's figure in place.
    const char* const beyond[] = {
        "L99999999999999999999", "R65536",  "T-32769",          "B4294967346", "X-99999999999999999999",
        "Y131162",               "C65537",  "J99999999999",     "P12345H",     "PFFFFFFFFFFFFFFFFFFFFH",
        "Z99999999999999999999,310", "Z300,70000", "Z65836,310",
    };
    for (const char* line : beyond) EXPECT_EQ(saved_after(good + line + "\n"), written) << line;
}

TEST_F(Joystick, FiguresThat16BitsHoldReadAsBefore) {
    // The file's own range, 0 to 65535, and a signed figure as its bits.
    const std::string text = "L65535\nR-1\nT0\nB-32768\nX32767\nY1\nZ40000,-2\nP0FFFFH\nJ1\nC0\n";
    const std::string saved = saved_after(text);
    EXPECT_EQ(saved_after(saved), saved);  // read back, the same figures
    EXPECT_NE(saved.find("PFFFFH ; portno\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("X32767\n"), std::string::npos) << saved;
}

TEST_F(Joystick, FirstRunWritesTheDefaults) {
    joy_init();
    joy_save();
    EXPECT_EQ(text_of("joystick.ksn"),
              "; joystick calib data\n\nC0\nJ0 ; on/off\nP0201H ; portno\nL20\nT20\nR400\nB400\nX100\nY100\nZ210,210\n");
}

TEST_F(Joystick, AFileThatCouldNotBeReadIsNeverReplaced) {
    std::filesystem::create_directory("joystick.ksn");
    joy_init();
    joy_save();
    EXPECT_TRUE(std::filesystem::is_directory("joystick.ksn"));
    EXPECT_EQ(listing(), std::vector<std::string>{"joystick.ksn"});
}

TEST_F(Joystick, PositionsFollowTheCalibration) {
    // Calibrate on the model's own counts at the stops and the centre.
    int16_t lx, ty, rx, by, cx, cy;
    raw_at(-1, -1, lx, ty);
    raw_at(1, 1, rx, by);
    raw_at(0, 0, cx, cy);
    ASSERT_GT(cx, lx);
    ASSERT_GT(rx, cx);
    char text[200];
    std::snprintf(text, sizeof text, "L%d\nR%d\nT%d\nB%d\nZ%d,%d\n", lx, rx, ty, by, cx, cy);
    file(text);
    joy_init();
    struct Case {
        double x, y;
        int16_t jx, jy;
    } cases[] = {{0, 0, 50, 50}, {-1, 1, 0, 99}, {1, -1, 99, 0}, {-0.5, 0.5, 25, 75}};
    for (const Case& c : cases) {
        pc::joy_input(c.x, c.y, 0);
        joy_read();
        EXPECT_NEAR(joy_x, c.jx, 1) << c.x;
        EXPECT_NEAR(joy_y, c.jy, 1) << c.y;
    }
    // Buttons: the port's upper nibble, the previous reading kept.
    pc::joy_input(0, 0, 1);
    joy_read();
    EXPECT_EQ(joy_buttons & 0x30, 0x20);
    EXPECT_EQ(joy_prev_buttons & 0x30, 0x30);
}

TEST_F(Joystick, NoStickSettlesAtZero) {
    joy_init();
    EXPECT_EQ(joy_raw[0], -1);
    EXPECT_EQ(joy_raw[1], -1);
    EXPECT_EQ(joy_x, 0);
    EXPECT_EQ(joy_y, 0);
    EXPECT_EQ(joy_buttons, 0xFF);
}

TEST_F(Joystick, PortVariableWinsOverTheFile) {
    file("P0200H\n");
    joy_init();
    struct Case {
        const char* value;
        uint16_t port;
    } cases[] = {{"p201", 0x201}, {"P0x201", 0x201}, {"p201H", 0x201}, {"p", 0x200}, {"pxyz", 0x200},
                 {"p201 junk", 0x200}, {"p0", 0x200}};
    for (const Case& c : cases) {
        pc::dos_setenv("ZAM_JOYSTICK", c.value);
        EXPECT_EQ(joy_port(), c.port) << c.value;
    }
    // The stick on 201h answers through the variable; the file keeps its line.
    pc::joy_input(0, 0, 0);
    pc::dos_setenv("ZAM_JOYSTICK", "p201");
    joy_read_raw();
    EXPECT_GT(joy_raw[0], 0);
    pc::dos_setenv("ZAM_JOYSTICK", nullptr);
    joy_read_raw();
    EXPECT_EQ(joy_raw[0], -1);  // nothing at 200h
    // A port of another device: its reads, whatever they give, end the
    // reading within the poll limit (the timer's control port reads FFh).
    pc::dos_setenv("ZAM_JOYSTICK", "p43");
    joy_read_raw();
    EXPECT_EQ(joy_buttons, 0xFF);
    EXPECT_EQ(joy_raw[0], -1);
    pc::dos_setenv("ZAM_JOYSTICK", nullptr);
    joy_save();
    EXPECT_NE(text_of("joystick.ksn").find("P0200H ; portno\n"), std::string::npos);
}

TEST_F(Joystick, EscAtTheFirstPromptKeepsTheOldCalibration) {
    file("L50\nR600\nT60\nB700\nZ300,310\nC1\n");
    joy_init();
    const JoySettings before = joy_settings;
    type_key(0x01);  // Esc
    type_key(0x39);  // any key after the message
    joy_calibrate();
    EXPECT_EQ(0, std::memcmp(&before, &joy_settings, sizeof before));
    EXPECT_NE(g_console.find("Joystick Quick Calibration.\n\n\n"), std::string::npos);
    EXPECT_NE(g_console.find("Calibration terminated by ESC, press any key.\n"), std::string::npos);
    EXPECT_EQ(g_console.find("Calibration complete"), std::string::npos);
}

TEST_F(Joystick, ThreeKeysTakeThreePointsAndEnterEndsIt) {
    joy_init();
    pc::joy_input(0, 0, 0);
    int16_t cx, cy;
    raw_at(0, 0, cx, cy);
    for (uint8_t scan : {0x39, 0x39, 0x39, 0x1E, 0x1C}) type_key(scan);  // 3 points, 'a' ignored, Enter
    joy_calibrate();
    // Three equal points: the stops are pushed 10 counts apart.
    EXPECT_EQ(joy_settings.left, cx);
    EXPECT_EQ(joy_settings.centre_x, cx + 10);
    EXPECT_EQ(joy_settings.right, cx + 20);
    EXPECT_EQ(joy_settings.top, cy);
    EXPECT_EQ(joy_settings.calibrated, 1);
    EXPECT_FALSE(kbd_installed());  // left with the BIOS, as it was
    char shown[32];
    std::snprintf(shown, sizeof shown, "\r%5u, %5u", unsigned(cx), unsigned(cy));
    EXPECT_NE(g_console.find(shown), std::string::npos);
    EXPECT_NE(g_console.find("Move joystick to CENTER, Press any key or button...\n"), std::string::npos);
    EXPECT_NE(g_console.find("\nCalibration complete... Press <Enter>..."), std::string::npos);
    EXPECT_FALSE(kbd_hit());
}

TEST_F(Joystick, SwitchingOffNeverCalibrates) {
    joy_init();
    joy_enabled = 1;
    joy_toggle();
    EXPECT_EQ(joy_enabled, 0);
    EXPECT_TRUE(g_console.empty());
    // Switching on uncalibrated runs the calibration first (Esc ends it here).
    type_key(0x01);
    type_key(0x39);
    joy_toggle();
    EXPECT_EQ(joy_enabled, 1);
    EXPECT_NE(g_console.find("Joystick Quick Calibration."), std::string::npos);
}

}  // namespace

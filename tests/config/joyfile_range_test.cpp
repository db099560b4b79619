// The calibration file holds 16-bit figures: a line whose figure 16 bits
// cannot hold is ignored as a comment is, so the setting keeps its value
// and the file is never written back with a figure nobody gave.
#include <gtest/gtest.h>

#include <string>

#include "../common/files_fixture.h"
#include "pc/testing.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

using namespace files_test;

namespace {

class JoyFileRange : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        pc::dos_setenv("ZAM_JOYSTICK", nullptr);
        kbd_reset_state();
        tick_reset_state();
        joy_reset_state();
    }
    void TearDown() override {
        joy_reset_state();
        kbd_release();
        InTempDir::TearDown();
    }
    // The file after `text` was read and written back.
    std::string saved_after(const std::string& text) {
        write_bytes("joystick.ksn", bytes_of(text));
        joy_reset_state();
        joy_init();
        joy_save();
        const auto b = read_bytes("joystick.ksn");
        return std::string(b.begin(), b.end());
    }
};

TEST_F(JoyFileRange, FiguresBeyond16BitsAreIgnoredNotWrapped) {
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

TEST_F(JoyFileRange, FiguresThat16BitsHoldReadAsBefore) {
    // The file's own range, 0 to 65535, and a signed figure as its bits.
    const std::string text = "L65535\nR-1\nT0\nB-32768\nX32767\nY1\nZ40000,-2\nP0FFFFH\nJ1\nC0\n";
    const std::string saved = saved_after(text);
    EXPECT_EQ(saved_after(saved), saved);  // read back, the same figures
    EXPECT_NE(saved.find("PFFFFH ; portno\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("X32767\n"), std::string::npos) << saved;
}

}  // namespace

// The joystick's settings file "joystick.ksn": read at the first joy_init,
// written back whole at program end.  Each line is a letter and a number
// right after it; anything else on a line is a comment, and so is a line
// whose number does not fit the file's 16 bits.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/debug.h"
#include "pc/dos.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"

namespace {

const char kFileName[] = "joystick.ksn";

bool initialised = false;
bool exit_registered = false;
// The file exists but could not be read: it is never written over.
bool file_unreadable = false;

// A figure of the file is 16 bits: it is written as 0 to 65535 (the port
// in hexadecimal), and a signed one reads as the same bits.
constexpr long kFigureLow = -32768, kFigureHigh = 65535;

enum class Figure { None, Good, Beyond };

// The number at `text` (after the line's letter).  A number beyond what 16
// bits hold is Beyond: its line is ignored, as a comment is, so that the
// setting keeps its value and the file is never written back with a figure
// that nobody gave.
Figure parse_value(const char* text, int base, long& value, const char** end) {
    char* stop = nullptr;
    errno = 0;
    const long v = std::strtol(text, &stop, base);
    if (stop == text) return Figure::None;
    if (end) *end = stop;
    if (errno == ERANGE || v < kFigureLow || v > kFigureHigh) return Figure::Beyond;
    value = v;
    return Figure::Good;
}

// The figure of a one-number line, when it is a good one.
bool figure(const char* text, int base, long& value) { return parse_value(text, base, value, nullptr) == Figure::Good; }

void read_file() {
    kbd_poll(12);
    // Missing is the ordinary first run; a file that is there but cannot be
    // read is kept as it is.
    std::FILE* f = dos_open_saved(kFileName, file_unreadable);
    if (!f) {
        if (file_unreadable) dbg_file_kept(kFileName, errno);
        kbd_poll(12);
        return;
    }
    JoySettings& s = joy_settings;
    bool centre_seen = false;
    char line[99];
    while (std::fgets(line, sizeof line, f)) {
        const char letter = line[0];
        long v = 0;
        const char* end = nullptr;
        switch (letter) {
        case 'B': case 'b': if (figure(line + 1, 10, v)) s.bottom = int16_t(v); break;
        case 'C': case 'c': if (figure(line + 1, 10, v)) s.calibrated = int16_t(v); break;
        case 'J': case 'j': if (figure(line + 1, 10, v)) joy_enabled = int16_t(v); break;
        case 'L': case 'l': if (figure(line + 1, 10, v)) s.left = int16_t(v); break;
        case 'R': case 'r': if (figure(line + 1, 10, v)) s.right = int16_t(v); break;
        case 'T': case 't': if (figure(line + 1, 10, v)) s.top = int16_t(v); break;
        case 'X': case 'x': if (figure(line + 1, 10, v)) s.x_range = int16_t(v); break;
        case 'Y': case 'y': if (figure(line + 1, 10, v)) s.y_range = int16_t(v); break;
        case 'P': case 'p': if (figure(line + 1, 16, v)) s.port = uint16_t(v); break;
        case 'Z': case 'z': {
            if (parse_value(line + 1, 10, v, &end) != Figure::Good) break;
            long y = 0;
            const Figure second = *end == ',' ? parse_value(end + 1, 10, y, nullptr) : Figure::None;
            if (second == Figure::Beyond) break;
            s.centre_x = int16_t(v);
            if (second == Figure::Good) {
                s.centre_y = int16_t(y);
                centre_seen = true;
            }
            break;
        }
        default: break;  // comments and anything else
        }
    }
    if (std::ferror(f)) {
        file_unreadable = true;
        dbg_file_kept(kFileName, 0);
    }
    std::fclose(f);
    kbd_poll(12);
    if (!centre_seen) {
        s.centre_x = int16_t((s.left + s.right) >> 1);
        s.centre_y = int16_t((s.top + s.bottom) >> 1);
    }
    joy_normalise(s);
}

}  // namespace

void joy_save() {
    if (file_unreadable) return;
    kbd_poll(12);
    const JoySettings& s = joy_settings;
    char text[512];
    const int n = std::snprintf(text, sizeof text,
                                "; joystick calib data\n\n"
                                "C%u\n"
                                "J%u ; on/off\n"
                                "P%04XH ; portno\n"
                                "L%u\nT%u\nR%u\nB%u\nX%u\nY%u\nZ%u,%u\n",
                                unsigned(uint16_t(s.calibrated)), unsigned(uint16_t(joy_enabled)),
                                unsigned(s.port), unsigned(uint16_t(s.left)), unsigned(uint16_t(s.top)),
                                unsigned(uint16_t(s.right)), unsigned(uint16_t(s.bottom)),
                                unsigned(uint16_t(s.x_range)), unsigned(uint16_t(s.y_range)),
                                unsigned(uint16_t(s.centre_x)), unsigned(uint16_t(s.centre_y)));
    if (n > 0 && size_t(n) < sizeof text) {
        // The whole file is this copy's calibration; the lock keeps copies
        // that save at once from taking each other's temporary file.
        const int lock = dos_lock_saved(kFileName, CFG_LOCK_WAIT_MS);
        if (lock < 0 && errno == EAGAIN) {
            cfg_report_unsaved(kFileName, "another copy of the game kept it locked");
        } else if (!dos_replace(kFileName, text, size_t(n))) {
            cfg_report_unsaved(kFileName, std::strerror(errno));
        }
        dos_unlock_saved(lock);
    }
    kbd_poll(12);
}

void joy_init() {
    if (!initialised) {
        initialised = true;
        joy_defaults();
        read_file();
        if (!exit_registered) {
            exit_registered = true;
            std::atexit([] {
                if (initialised) joy_save();
            });
        }
    }
    joy_read();
    joy_read();
}

void joy_file_reset() {
    initialised = false;
    file_unreadable = false;
}

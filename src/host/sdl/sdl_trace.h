// An opt-in record of when input and pictures pass through the window host,
// for measuring how long a key takes to show on the screen.  With
// KESTRION_TIMES_FILE naming a file, the host notes each key that goes down
// (when it was handed to the machine) and each picture it shows (when the
// program had finished it, at what machine time, and when its pixels had
// reached the display); the notes are written to the file when the window
// closes.  Without it nothing is noted.  Noting changes nothing the program
// sees: the times are read from the clock the host reads anyway.
//
// The file has one line a note, times in nanoseconds of the monotonic clock
// and machine time in PIT clocks:
//   key SCANCODE POSTED_NS MACHINE_CLOCK
//   picture DONE_NS DONE_CLOCK SHOWN_NS
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class TimesTrace {
public:
    // Reads KESTRION_TIMES_FILE; noting is on when it names a file.
    void open_from_environment();
    bool on() const { return !path_.empty(); }
    // A key went down and was handed to the machine at `posted_ns`, when the
    // wall clock stood at machine time `clock`.
    void key(int scancode, int64_t posted_ns, uint64_t clock);
    // A picture the program finished at `done_ns` (machine time `clock`)
    // reached the display at `shown_ns`.
    void picture(int64_t done_ns, uint64_t clock, int64_t shown_ns);
    // Writes the notes; false (and a line on standard error) when the file
    // cannot be written.
    bool close();

private:
    struct Note {
        int kind;  // 0 key, 1 picture
        int scancode;
        int64_t a, b;
        uint64_t clock;
    };
    std::string path_;
    std::vector<Note> notes_;
};

}  // namespace host

// Journals of runs: every input that reached the PC model, with the machine
// time at which it arrived, the machine's configuration and its calendar
// start, written by --record and played back by --replay.  The journal is
// text:
//
//   kestrion journal 1
//   calendar 2000-01-01T12:00:00     the calendar time at machine time 0
//   ems-kb 4096                      expanded memory (0: no manager)
//   heap-kb 500                      conventional memory free for the program
//   sound-card A220 I5 D1 T4         the card's settings, or "none"
//   mouse yes                        or "no"
//   env NAME=value                   a variable of the program's environment
//   run                              the events follow, one a line:
//   CLOCK key HEX                    a scan code byte (two hex digits)
//   CLOCK mouse DX DY                mouse motion in mickeys
//   CLOCK buttons MASK               the mouse buttons held (bit 0 left)
//   CLOCK joy X Y MASK               the stick's axes (-1 .. 1) and buttons
//   CLOCK unplug                     the stick pulled out
//   CLOCK close                      the window closed (or the run's end)
//   CLOCK shot NAME                  a screenshot taken (a plain file name)
//   CLOCK shot mono NAME             a screenshot of the monochrome monitor
//   CLOCK time RESULT                the host moved the machine's time on to
//                                    RESULT instead of CLOCK (a real-time
//                                    host's waits and catch-ups)
//
// CLOCK is the machine time, in periods of 1193182 Hz, of the host call in
// which the event came: the first call at that time or later after the
// event before it.  (A wait that the host cut short names the time it was
// to last, so CLOCK may go back after a `time` line.)  '#' at the start of a line is a comment.
// No CLOCK and no RESULT lies past the longest run (kJournalLongest, a week
// of machine time): a replay never gets there, so a journal that names such
// a time is refused rather than run for ever.  A journal file is read only
// when it is a regular file of at most kInputFileLimit bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/common/options.h"
#include "pc/machine.h"

namespace host {

// The latest machine time a journal may name: the longest run's.
constexpr uint64_t kJournalLongest = uint64_t(kLongestRunSeconds) * pc::kPitHz;

struct JournalEvent {
    enum Kind { Input, Shot, Time };
    uint64_t at = 0;
    Kind kind = Input;
    pc::Input input;
    std::string name;     // Shot
    bool mono = false;    // Shot: of the monochrome monitor
    uint64_t result = 0;  // Time
};

struct Journal {
    pc::Config config;  // calendar start, memory, card, mouse, environment
    std::vector<JournalEvent> events;
};

// The variables of the program's environment that a journal keeps (the ones
// the program reads); the rest of the process's environment stays out of it.
bool journal_keeps_variable(const std::string& entry);

// The text of a journal, and back.  parse_journal's errors name the line
// ("LINE: what is wrong").
std::string journal_text(const Journal& journal);
bool parse_journal(const std::string& text, Journal& out, std::string& error);
// Reads a journal file; errors name the file and the line.
bool load_journal(const std::string& path, Journal& out, std::string& error);

// Whether --record may write its journal to `path`, checked before the run:
// the journal is written as the game's saves are (platform::replace_file),
// through a link to the file it leads to, and only over a regular file, in
// a folder that is there.  False, with `error` naming the path and what is
// wrong, otherwise.
bool journal_path_usable(const std::string& path, std::string& error);

// The host the machine sees when a run records or replays (and always, so
// that a signal ends the run the way a closed window does): it passes every
// call on to the real host, journals what the real host did, or plays a
// journal back in its place.  Input is journaled where it enters the
// machine: the inbox, as the real host's call returns (see pc::Inbox); a
// replay rewrites the inbox at the same place.
class JournalHost : public pc::Host {
public:
    explicit JournalHost(pc::Host* inner) : inner_(inner) {}

    // Records the run into `path` (written whole when the run ends).
    void record(const std::string& path, const pc::Config& config);
    // Plays `journal` back: the real host's own input is held back (a close
    // still goes through), the journal's input arrives at its times and the
    // machine time follows the journal's.  `shot` takes the journal's
    // screenshots (null: none are taken).
    void replay(Journal journal, std::function<void(const std::string&)> shot);
    // Who takes the journal's screenshots of the monochrome monitor in a
    // replay (null, as before replay is set up: none are taken).
    void set_mono_shot(std::function<void(const std::string&)> shot) { mono_shot_ = std::move(shot); }
    // The host took a screenshot named `name` (of the monochrome monitor
    // when `mono`): a replay takes it again.
    void note_shot(const std::string& name, bool mono = false);
    // Writes the journal.  False, after a message on standard error, when
    // it could not be written.
    bool finish();

    uint64_t sync(uint64_t clock) override { return call(false, clock); }
    uint64_t idle_until(uint64_t deadline) override { return call(true, deadline); }
    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override {
        inner_->audio_out(samples, count, rate_hz);
    }
    bool printer_out(uint8_t byte) override { return inner_->printer_out(byte); }
    void serial_out(int port, uint8_t byte) override { inner_->serial_out(port, byte); }

    // From a signal handler: the run is to end the way a closed window ends
    // it, at the next host call.
    static void close_from_signal();
    // True once a signal has asked for the end.
    static bool signal_pending();

private:
    uint64_t call(bool idle, uint64_t arg);
    uint64_t replay_call(bool idle, uint64_t arg);

    pc::Host* inner_;
    bool recording_ = false;
    bool replaying_ = false;
    uint64_t current_ = 0;  // the argument of the host call in progress (or the last one)
    std::string path_;
    Journal journal_;
    size_t next_ = 0;
    uint64_t replay_end_ = 0;  // machine time of the journal's last event
    bool stragglers_closed_ = false;
    std::function<void(const std::string&)> shot_;
    std::function<void(const std::string&)> mono_shot_;
};

}  // namespace host

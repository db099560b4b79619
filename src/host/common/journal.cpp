// Journals of runs: the text form, and the host wrapper that records a run
// into one or plays one back.
#include "host/common/journal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/common/input_file.h"
#include "host/common/options.h"
#include "platform/platform.h"

namespace host {

namespace {

// Set from a signal handler: an atomic that needs no lock is safe there.
std::atomic<bool> g_signal_close{false};
// Stops the build on a platform where the atomic would take a lock, as a handler that interrupts
// the holder of that lock could hang.
static_assert(std::atomic<bool>::is_always_lock_free);
// A plain bool will do, since only JournalHost::call touches it, not the signal handler. It makes
// one signal ask for one close instead of one at every call.
bool g_signal_close_sent = false;

// Machine time the replay of a journal goes on after its last event before
// it asks the program to end, and then before it gives up on it.
constexpr uint64_t kStragglerGrace = 30 * pc::kPitHz;

// The one list for both directions: record() and journal_text() drop variables that are not in it,
// and parse_journal() refuses a journal that has one. Taking a name out makes older journals with
// that variable unreadable.
const char* const kKeptVariables[] = {"KBDXT",  "ZAMSOUND", "ZAMCURSOR", "ZAMCOLOR",     "AB_CHDIR", "AB_CHAIN",
                                      "ZAMFONTS", "_DEBUG", "ZAM",       "ZAM_JOYSTICK", "MAIL_NAME", "USER",
                                      "USERID", "UID",      "NETID",     "TMPDIR"};

std::string calendar_text(int64_t seconds) {
    // Days since 1970-01-01 to a civil date.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // Because `days` is rounded down, this is never negative: for -1 second, days is -1 and sod is
    // 86399, that is 23:59:59 on 1969-12-31.
    const int64_t sod = seconds - days * 86400;
    // Moves day 0 to 0000-03-01. With years that start in March the leap day is the last day of
    // its year, and the month lengths follow one formula. 146097 is the number of days in 400
    // years.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // For second 0: days is 719468, era 4 and doe 135080, which gives yoe 369, doy 306, mp 10, d 1
    // and m 1.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March year before, hence the added 1: 369 + 1600 + 1 =
    // 1970 in the example.
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%04" PRId64 "-%02u-%02uT%02d:%02d:%02d", y, m, d, int(sod / 3600),
                  int(sod / 60 % 60), int(sod % 60));
    return text;
}

// Letters, digits, '-', '_' and '.' only, so no separator gets through and a screenshot named by a
// journal cannot point into another folder. "." and ".." are made of allowed characters and need
// their own test.
bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Whole decimal number without sign; one of more than 19 digits reads as
// the largest there is (a time past every bound).
bool read_u64(const std::string& s, uint64_t& v) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    // Any 19 digits fit in 64 bits. A longer number is still accepted here so that parse_journal
    // can refuse it as too late a time, not as a malformed one.
    if (s.size() > 19) {
        v = UINT64_MAX;
        return true;
    }
    v = 0;
    for (char c : s) v = v * 10 + uint64_t(c - '0');
    return true;
}

bool read_int(const std::string& s, long lo, long hi, long& v) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // A lone "-" has no digits.
    if (i == s.size()) return false;
    long r = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        r = r * 10 + (s[i] - '0');
    }
    if (s[0] == '-') r = -r;
    if (r < lo || r > hi) return false;
    v = r;
    return true;
}

bool read_axis(const std::string& s, double& v) {
    // The set of characters keeps out forms that strtod would take, such as "nan", "inf",
    // hexadecimal numbers and leading blanks.
    if (s.empty() || s.size() > 40 || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    // The whole word must have been read, without a range error, and lie within -1 to 1. `v` may
    // have been changed even when this is false.
    return errno == 0 && end && *end == 0 && v >= -1.0 && v <= 1.0;
}

}  // namespace

bool journal_keeps_variable(const std::string& entry) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return false;
    // The whole name has to match, with case: "ZAM=1" is kept through the entry "ZAM", while
    // "ZAMX=1" is not.
    for (const char* name : kKeptVariables)
        if (entry.compare(0, eq, name) == 0 && std::strlen(name) == eq) return true;
    return false;
}

// Writes what parse_journal reads: the version line, the settings, "run", then the events in the
// order they were recorded. A change to a line's form has to be made in both.
std::string journal_text(const Journal& journal) {
    const pc::Config& c = journal.config;
    std::string out = "kestrion journal 1\n";
    out += "calendar " + calendar_text(c.calendar_start) + "\n";
    out += "ems-kb " + std::to_string(c.ems_kb) + "\n";
    // In whole KiB: 655360 bytes are written as 640, and the parser multiplies by 1024 again.
    out += "heap-kb " + std::to_string(c.heap_bytes / 1024u) + "\n";
    out += "sound-card " + (c.sound_card ? c.blaster : std::string("none")) + "\n";
    out += std::string("mouse ") + (c.mouse ? "yes" : "no") + "\n";
    // A value with a newline in it would split into two lines, and the second would not parse as a
    // setting.
    for (const std::string& e : c.environment)
        if (journal_keeps_variable(e) && e.find('\n') == std::string::npos) out += "env " + e + "\n";
    out += "run\n";
    char line[160];
    for (const JournalEvent& ev : journal.events) {
        const pc::Input& in = ev.input;
        const unsigned long long at = ev.at;
        // Built as a string, not in `line`, because a screenshot's name may have 255 characters
        // and the buffer holds 160.
        if (ev.kind == JournalEvent::Shot) {
            out += std::to_string(at) + (ev.mono ? " shot mono " : " shot ") + ev.name + "\n";
            continue;
        }
        if (ev.kind == JournalEvent::Time) {
            std::snprintf(line, sizeof line, "%llu time %llu\n", at, static_cast<unsigned long long>(ev.result));
        } else {
            switch (in.kind) {
            // The parser insists on two hex digits, hence the mask and the leading zero: 10 is
            // written "0a".
            case pc::Input::Key: std::snprintf(line, sizeof line, "%llu key %02x\n", at, unsigned(in.a) & 0xFF); break;
            case pc::Input::MouseMove: std::snprintf(line, sizeof line, "%llu mouse %d %d\n", at, in.a, in.b); break;
            case pc::Input::MousePress: std::snprintf(line, sizeof line, "%llu buttons %d\n", at, in.a); break;
            case pc::Input::Joy:
                // 17 significant digits bring a double back exactly, so the replayed stick has the
                // very value that was recorded: 0.1 is written 0.10000000000000001.
                std::snprintf(line, sizeof line, "%llu joy %.17g %.17g %d\n", at, in.x, in.y, in.a);
                break;
            case pc::Input::JoyDetach: std::snprintf(line, sizeof line, "%llu unplug\n", at); break;
            case pc::Input::Close: std::snprintf(line, sizeof line, "%llu close\n", at); break;
            }
        }
        out += line;
    }
    return out;
}

// Reads in three stages: the version line, settings up to "run", then events. The first bad line
// ends it with false, and `out` then holds whatever was read before that line. `error` starts with
// the line number.
bool parse_journal(const std::string& text, Journal& out, std::string& error) {
    static const std::string kTooLate =
        "a machine time past " + std::to_string(kJournalLongest) + " (a week, the longest run)";
    out = Journal{};
    // The environment is to come from the "env" lines alone, not from anything a fresh Config may
    // carry.
    out.config.environment.clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    bool header = false, running = false, calendar = false;
    auto bad = [&](const std::string& what) {
        error = std::to_string(n) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            if (line != "kestrion journal 1") return bad("not a journal of this version (\"kestrion journal 1\" first)");
            header = true;
            continue;
        }
        std::istringstream s(line);
        std::vector<std::string> w;
        for (std::string word; s >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (!running) {
            const std::string& key = w[0];
            // The value as it stands in the line, with its inner blanks: for "env USER=a b" it is
            // "USER=a b", which the split words would have broken in two.
            const std::string rest = line.size() > key.size() + 1 ? line.substr(key.size() + 1) : "";
            if (key == "run" && w.size() == 1) {
                running = true;
            } else if (key == "calendar" && w.size() == 2) {
                if (!parse_calendar(w[1].c_str(), out.config.calendar_start))
                    return bad("calendar needs YYYY-MM-DDTHH:MM:SS from 1980 to 2099");
                calendar = true;
            } else if ((key == "ems-kb" || key == "heap-kb") && w.size() == 2) {
                long v = 0;
                if (!read_int(w[1], 0, key == "ems-kb" ? 32768 : 640, v)) return bad(key + " out of range");
                if (key == "ems-kb") out.config.ems_kb = uint32_t(v);
                else out.config.heap_bytes = uint32_t(v) * 1024u;
            } else if (key == "sound-card" && w.size() >= 2) {
                if (rest.size() > 80) return bad("sound-card settings too long");
                // "none" is the word journal_text writes for no card; any other text is the card's
                // setting and is kept whole.
                out.config.sound_card = rest != "none";
                if (out.config.sound_card) out.config.blaster = rest;
            } else if (key == "mouse" && w.size() == 2 && (w[1] == "yes" || w[1] == "no")) {
                out.config.mouse = w[1] == "yes";
            } else if (key == "env" && w.size() >= 2) {
                if (!journal_keeps_variable(rest) || rest.size() > 1024) return bad("not a variable a journal keeps");
                out.config.environment.push_back(rest);
            } else {
                return bad("unknown setting '" + key + "'");
            }
            continue;
        }
        JournalEvent ev;
        // The machine time comes first, then the event's name, so an event has at least two words.
        if (w.size() < 2 || !read_u64(w[0], ev.at)) return bad("an event starts with its machine time");
        if (ev.at > kJournalLongest) return bad(kTooLate);
        const std::string& verb = w[1];
        const size_t args = w.size() - 2;
        long a = 0, b = 0;
        if (verb == "key" && args == 1) {
            if (w[2].size() != 2 || w[2].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return bad("key needs two hex digits");
            ev.input.kind = pc::Input::Key;
            ev.input.a = int(std::strtol(w[2].c_str(), nullptr, 16));
        } else if (verb == "mouse" && args == 2) {
            if (!read_int(w[2], -32768, 32767, a) || !read_int(w[3], -32768, 32767, b))
                return bad("mouse needs two motions from -32768 to 32767");
            ev.input.kind = pc::Input::MouseMove;
            ev.input.a = int(a);
            ev.input.b = int(b);
        } else if (verb == "buttons" && args == 1) {
            if (!read_int(w[2], 0, 7, a)) return bad("buttons needs a mask from 0 to 7");
            ev.input.kind = pc::Input::MousePress;
            ev.input.a = int(a);
        } else if (verb == "joy" && args == 3) {
            if (!read_axis(w[2], ev.input.x) || !read_axis(w[3], ev.input.y) || !read_int(w[4], 0, 15, a))
                return bad("joy needs two axes from -1 to 1 and a mask from 0 to 15");
            ev.input.kind = pc::Input::Joy;
            ev.input.a = int(a);
        } else if (verb == "unplug" && args == 0) {
            ev.input.kind = pc::Input::JoyDetach;
        } else if (verb == "close" && args == 0) {
            ev.input.kind = pc::Input::Close;
        } else if (verb == "shot" && (args == 1 || (args == 2 && w[2] == "mono"))) {
            ev.mono = args == 2;
            // The name is the last word: w[2] for "shot title", w[3] for "shot mono title". "shot
            // mono" alone is an ordinary shot named "mono".
            ev.name = w[1 + args];
            if (!plain_name(ev.name)) return bad("a screenshot's name is a plain file name");
            ev.kind = JournalEvent::Shot;
        } else if (verb == "time" && args == 1) {
            if (!read_u64(w[2], ev.result)) return bad("time needs a machine time");
            if (ev.result > kJournalLongest) return bad(kTooLate);
            ev.kind = JournalEvent::Time;
        } else {
            return bad("unknown event '" + verb + "'");
        }
        out.events.push_back(std::move(ev));
    }
    if (!header) return bad("empty: not a journal");
    if (!running) return bad("no \"run\" line");
    // The calendar has no default here, while the other settings may be left out and then keep the
    // values of a fresh Config.
    if (!calendar) return bad("no calendar line");
    return true;
}

bool load_journal(const std::string& path, Journal& out, std::string& error) {
    std::string text, why;
    if (!read_input_file(path, kInputFileLimit, text, why)) {
        error = path + ": cannot read the journal: " + why;
        return false;
    }
    if (!parse_journal(text, out, error)) {
        // With the line number at the front of `error` this reads "PATH:7: ...".
        error = path + ":" + error;
        return false;
    }
    return true;
}

// finish() writes the journal only when the run is over, so this test lets a bad path be known
// before. It looks only; it creates and opens nothing.
bool journal_path_usable(const std::string& path, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = path + ": cannot record the journal there: " + why;
        return false;
    };
    // Links are followed first so that a link to a file not made yet is judged by the folder the
    // file would go in.
    const std::string target = platform::resolve_links(path);
    if (target.empty()) return refuse("a chain of symbolic links that ends nowhere");
    switch (platform::kind_of(target)) {
    case platform::Kind::Directory: return refuse("a folder, not a file");
    case platform::Kind::Other: return refuse("not a regular file (a device, a pipe or a socket)");
    case platform::Kind::File: return true;
    case platform::Kind::Absent: break;
    }
    const size_t slash = target.rfind('/');
    // "j.txt" gives ".", "/j.txt" gives "/", and "out/j.txt" gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (platform::kind_of(folder) != platform::Kind::Directory) return refuse("no such folder");
    return true;
}

// Does nothing but set the flag, as little else is allowed in a signal handler; the next call()
// turns it into a close in the inbox.
void JournalHost::close_from_signal() { g_signal_close = true; }
bool JournalHost::signal_pending() { return g_signal_close; }

// Nothing is written yet: the events gather in memory until finish(). The configuration is copied
// without the variables that a journal does not keep.
void JournalHost::record(const std::string& path, const pc::Config& config) {
    recording_ = true;
    path_ = path;
    journal_.config = config;
    std::vector<std::string> kept;
    for (const std::string& e : config.environment)
        if (journal_keeps_variable(e)) kept.push_back(e);
    journal_.config.environment = kept;
}

void JournalHost::replay(Journal journal, std::function<void(const std::string&)> shot) {
    replaying_ = true;
    journal_ = std::move(journal);
    next_ = 0;
    // Taken from the last entry, not from the largest time, so this counts on events in order of
    // time, as a recording has them.
    replay_end_ = journal_.events.empty() ? 0 : journal_.events.back().at;
    shot_ = std::move(shot);
}

// Stamped with the time of the latest call(). A shot noted while the inner host runs comes before
// the inputs of that same call, which are added after the host returns.
void JournalHost::note_shot(const std::string& name, bool mono) {
    if (!recording_) return;
    JournalEvent ev;
    ev.kind = JournalEvent::Shot;
    ev.at = current_;
    ev.name = name;
    ev.mono = mono;
    journal_.events.push_back(std::move(ev));
}

// Both sync and idle_until come through here, with `idle` telling which. A pending signal is dealt
// with first, so it reaches the inbox in a replay as well as in a live run.
uint64_t JournalHost::call(bool idle, uint64_t arg) {
    pc::Inbox& inbox = pc::inbox();
    if (g_signal_close && !g_signal_close_sent) {
        g_signal_close_sent = true;
        inbox.request_close();
    }
    if (replaying_) return replay_call(idle, arg);
    // Set before the inner host runs, so that a shot it takes gets this call's time.
    current_ = arg;
    const uint64_t result = idle ? inner_->idle_until(arg) : inner_->sync(arg);
    if (recording_) {
        // What the machine takes when this call returns, at its time.
        for (const pc::Input& in : inbox.entries()) {
            JournalEvent ev;
            ev.at = arg;
            ev.input = in;
            journal_.events.push_back(ev);
        }
        // Must be added after the inputs, because a time event ends the call on replay and inputs
        // behind it would arrive one call late. If idle_until(1000) returns 1500, the line is
        // "1000 time 1500".
        if (result != arg) {
            JournalEvent ev;
            ev.kind = JournalEvent::Time;
            ev.at = arg;
            ev.result = result;
            journal_.events.push_back(ev);
        }
    }
    return result;
}

uint64_t JournalHost::replay_call(bool idle, uint64_t arg) {
    current_ = arg;
    pc::Inbox& inbox = pc::inbox();
    std::vector<pc::Input>& entries = inbox.entries();
    // The real host's own input is held back while the journal plays; a
    // close (the window closed, a signal) still goes through.
    const auto not_close = [](const pc::Input& in) { return in.kind != pc::Input::Close; };
    // Must happen before the journal's events are posted, or it would remove those as well.
    entries.erase(std::remove_if(entries.begin(), entries.end(), not_close), entries.end());
    // The events of this call: every one due by now, up to the time the
    // recorded host moved the machine on to, which ends the call.
    uint64_t result = arg;
    // With arg 1000 and the events "1000 key 1e", "1000 time 1500" and "1500 key 9e", the key 1e
    // is posted, the result becomes 1500, and 9e waits for a later call.
    while (next_ < journal_.events.size() && journal_.events[next_].at <= arg) {
        const JournalEvent& ev = journal_.events[next_++];
        if (ev.kind == JournalEvent::Time) {
            result = ev.result;
            break;
        }
        if (ev.kind == JournalEvent::Shot) {
            const auto& take = ev.mono ? mono_shot_ : shot_;
            if (take) take(ev.name);
        } else {
            inbox.post(ev.input);
        }
    }
    // The real host keeps the pace (the window shows the run in real time;
    // a headless host just runs on) but the time is the journal's.
    const size_t journal_end = entries.size();
    // The inner host is given the journal's time, and the time it returns is dropped.
    if (idle)
        inner_->idle_until(result);
    else
        inner_->sync(result);
    // Only what the inner host added behind the journal's own inputs is filtered. If it added a
    // key and a close, the key goes and the close stays.
    entries.erase(std::remove_if(entries.begin() + std::ptrdiff_t(journal_end), entries.end(), not_close),
                  entries.end());
    // Counted in machine time from the last event. Past one grace period a close is requested,
    // once; past two the process ends. A jump over both limits in one call still only requests the
    // close, so the program gets at least one more call.
    if (next_ >= journal_.events.size() && result > replay_end_ + kStragglerGrace) {
        // The journal is over and the program has not ended: a run cut short
        // ends the way a closed window ends it, and then at the latest.
        if (!stragglers_closed_) {
            stragglers_closed_ = true;
            inbox.request_close();
        } else if (result > replay_end_ + 2 * kStragglerGrace) {
            std::fprintf(stderr, "kestrion: the program did not end after the journal was over\n");
            // _Exit does not flush the C streams, so this has to be done first or buffered output
            // would be lost.
            std::fflush(nullptr);
            std::_Exit(3);
        }
    }
    return result;
}

bool JournalHost::finish() {
    if (!recording_) return true;
    // Cleared before the write, so the journal is written once and neither call() nor note_shot()
    // adds to it any more.
    recording_ = false;
    const std::string text = journal_text(journal_);
    std::string error;
    if (!platform::replace_file(path_, text.data(), text.size(), &error)) {
        std::fprintf(stderr, "kestrion: %s: cannot write the journal: %s\n", path_.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace host

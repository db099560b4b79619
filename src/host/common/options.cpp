// Host options: parsing, checking and the machine configuration they give.
#include "host/common/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace host {

namespace {

// Whole decimal number in [lo, hi], digits only (no sign, no blanks).
bool parse_uint(const char* s, uint32_t lo, uint32_t hi, uint32_t& value) {
    // A null pointer or an empty string is refused before the loop, which would otherwise find no
    // bad character and let "" through as 0.
    if (!s || !*s) return false;
    uint64_t v = 0;
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Testing against `hi` after every digit also keeps `v` from overflowing: it is at most a
        // 32-bit value before the next multiplication by ten, so a string of any length ends here
        // early. Leading zeros pass, so "007" gives 7.
        if (v > hi) return false;
    }
    if (v < lo) return false;
    // `value` is written only on success; a refused string leaves the caller's number as it was.
    value = static_cast<uint32_t>(v);
    return true;
}

// Positive decimal number such as 12 or 2.5, at most `hi`.
bool parse_positive(const char* s, double hi, double& value) {
    if (!s || !*s) return false;
    bool digit = false, point = false;
    // The characters are checked before strtod sees them, because strtod alone would also take
    // signs, leading blanks, exponents, hexadecimal, "inf" and "nan", and would stop quietly at
    // trailing junk. Here "1e3" and "-2" fail, while "2.", ".5" and "2.5" pass.
    for (const char* p = s; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A lone "." gets through the loop but holds no digit.
    if (!digit) return false;
    double v = std::strtod(s, nullptr);
    // Zero is refused in any spelling, such as "0.0"; a value equal to `hi` is still accepted.
    if (!(v > 0) || v > hi) return false;
    value = v;
    return true;
}

// Days from 1970-01-01 to a Gregorian date, negative before it. The year is counted from March, so
// that a leap day falls at its very end and needs no special case. For 2000-01-01, `y` becomes
// 1999, `era` 4, `yoe` 399, `doy` 306 and `doe` 146037, and the result is 4 * 146097 + 146037 -
// 719468 = 10957.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 in whole numbers gives the days before that
    // month: 0 for March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years, and 719468 the number from 0000-03-01
    // to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Prints one line and returns 2, so that a caller can report and leave in one statement. A null
// `err` keeps it silent, and a null `arg` drops the colon along with the argument.
int fail(FILE* err, const char* what, const char* arg) {
    if (err) std::fprintf(err, "kestrion: %s%s%s (try --help)\n", what, arg ? ": " : "", arg ? arg : "");
    return 2;
}

}  // namespace

// Reads exactly the form YYYY-MM-DDTHH:MM:SS into seconds since 1970-01-01T00:00:00, with no time
// zone applied. `seconds` is untouched when the text is refused.
bool parse_calendar(const char* text, int64_t& seconds) {
    if (!text || std::strlen(text) != 19) return false;
    static const char pattern[] = "dddd-dd-ddTdd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        if (pattern[i] == 'd') {
            if (text[i] < '0' || text[i] > '9') return false;
        } else if (text[i] != pattern[i]) {
            return false;
        }
    }
    // Needs no checks of its own: the pattern loop has already proved that each position read here
    // holds a digit.
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    // The PC's real-time clock and DOS dates cover 1980 to 2099.
    if (year < 1980 || year > 2099 || month < 1 || month > 12) return false;
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = month_days[month - 1];
    // The full leap rule matters within the accepted years: 2000 is divisible by 100 but also by
    // 400, so it has a February 29.
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) last = 29;
    if (day < 1 || day > last || hour > 23 || minute > 59 || second > 59) return false;
    // 2000-01-01T12:00:00 gives 10957 * 86400 + 43200 = 946728000. The day count is 64-bit, which
    // keeps the product from overflowing for dates after January 2038.
    seconds = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
              hour * 3600 + minute * 60 + second;
    return true;
}

// Returns 0, or 2 after a message. Options are stored as they are met, so a repeated one takes its
// last value, and a failure leaves `out` holding whatever came before it. --help and --version
// only set their flags; the rest of the line is still checked.
int parse_options(int argc, const char* const* argv, Options& out, FILE* err, std::vector<std::string>* args) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inline_value = false;
        if (arg.rfind("--", 0) == 0) {
            // The split is at the first '=', so a value may contain more of them: "--out=a=b"
            // names the folder "a=b". Arguments without the two dashes are never split.
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inline_value = true;
            }
        }
        auto flag = [&]() {
            return !inline_value;
        };
        // Fetches the option's value: "--opt=value" or the next argument.
        auto take = [&](const char*& v) {
            if (inline_value) {
                // `arg` has been cut to the option's name by now, so its length plus one skips the
                // '='. In "--scale=2" that is 7 + 1, which lands on the "2". The pointer goes into
                // argv itself and outlives this pass of the loop.
                v = argv[i] + arg.size() + 1;
                return true;
            }
            if (i + 1 >= argc) return false;
            // Moving `i` on keeps the loop from reading the value as an option. The next argument
            // is taken whatever it looks like, so "--out --help" names a folder "--help".
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--headless" || arg == "--fullscreen" || arg == "--pause-inactive" || arg == "--no-sound" || arg == "--no-mouse" || arg == "--help" ||
            arg == "--version" || arg == "--verbose") {
            // "--headless=1" is refused, whatever the value, instead of having the value ignored.
            if (!flag()) return fail(err, "option takes no value", arg.c_str());
            if (arg == "--headless") out.headless = true;
            if (arg == "--fullscreen") out.fullscreen = true;
            if (arg == "--pause-inactive") out.pause_inactive = true;
            if (arg == "--no-sound") out.no_sound = true;
            if (arg == "--no-mouse") out.no_mouse = true;
            if (arg == "--help") out.help = true;
            if (arg == "--version") out.version = true;
            if (arg == "--verbose") out.verbose = true;
        } else if (arg == "--renderer") {
            // A renderer's name: lower-case letters and digits, as the
            // window library spells them.
            if (!take(v) || !*v || std::strlen(v) > 32 ||
                std::strspn(v, "abcdefghijklmnopqrstuvwxyz0123456789") != std::strlen(v))
                return fail(err, "--renderer needs a renderer's name (auto, software, opengl, ...)", v);
            // Only the spelling is checked here, not whether such a renderer exists.
            out.renderer = v;
        } else if (arg == "--scaling") {
            if (!take(v) || !parse_scaling(v, out.scaling))
                return fail(err, "--scaling needs auto, integer, fit or sharp", v);
        } else if (arg == "--pad") {
            if (!take(v) || !parse_pad(v, out.pad)) return fail(err, "--pad needs keys or stick", v);
        } else if (arg == "--volume") {
            uint32_t n = 0;
            if (!take(v) || !parse_uint(v, 0, 100, n)) return fail(err, "--volume needs a whole number of percent from 0 to 100", v);
            out.volume = static_cast<int>(n);
        } else if (arg == "--script" || arg == "--out" || arg == "--audio" || arg == "--record" || arg == "--replay" ||
                   arg == "--dir") {
            if (!take(v) || !*v) return fail(err, "option needs a file name", arg.c_str());
            const std::string path = platform::user_path(v);
            if (arg == "--record") out.record = path;
            if (arg == "--replay") out.replay = path;
            if (arg == "--dir") out.dir = path;
            if (arg == "--script") out.script = path;
            if (arg == "--out") out.out = path;
            if (arg == "--audio") out.audio = path;
        } else if (arg == "--seconds") {
            if (!take(v)) return fail(err, "--seconds needs a number", nullptr);
            // The cap is the constant that also sets kJournalLongest, so a run length given here
            // stays within the times a journal may name.
            if (!parse_positive(v, kLongestRunSeconds, out.seconds))
                return fail(err, "--seconds needs a positive number of seconds", v);
        } else if (arg == "--clock") {
            if (!take(v)) return fail(err, "--clock needs YYYY-MM-DDTHH:MM:SS", nullptr);
            if (!parse_calendar(v, out.clock))
                return fail(err, "--clock needs a date from 1980 to 2099 as YYYY-MM-DDTHH:MM:SS", v);
            // Kept apart from the time itself because make_config must tell a chosen start from
            // the default one.
            out.clock_given = true;
        } else if (arg == "--scale") {
            uint32_t n = 0;
            if (!take(v) || !parse_uint(v, 1, 16, n)) return fail(err, "--scale needs a whole number from 1 to 16", v);
            out.scale = static_cast<int>(n);
        } else if (arg == "--joy-deadzone") {
            uint32_t n = 0;
            if (!take(v) || !parse_uint(v, 0, 90, n))
                return fail(err, "--joy-deadzone needs a whole number of percent from 0 to 90", v);
            out.joy_deadzone = static_cast<int>(n);
        } else if (arg == "--ems-kb") {
            if (!take(v) || !parse_uint(v, 0, 32768, out.ems_kb))
                return fail(err, "--ems-kb needs a whole number from 0 to 32768", v);
        } else if (arg == "--heap-kb") {
            if (!take(v) || !parse_uint(v, 0, 640, out.heap_kb))
                return fail(err, "--heap-kb needs a whole number from 0 to 640", v);
        } else if (arg.rfind("-", 0) == 0) {
            // The whole argument is printed, with any "=value" that was cut from `arg`.
            return fail(err, "unknown option", argv[i]);
        } else if (args) {
            // Plain arguments are accepted only from a caller that passes a list for them.
            args->push_back(argv[i]);
        } else {
            return fail(err, "the game takes no arguments besides options", argv[i]);
        }
    }
    // Combinations are tested after the loop, so the order of the options on the command line does
    // not matter.
    if (!out.headless && !out.script.empty()) return fail(err, "--script needs --headless", nullptr);
    if (!out.replay.empty() && !out.script.empty()) return fail(err, "--replay plays a journal, not a script", nullptr);
    if (!out.replay.empty() && !out.record.empty())
        return fail(err, "--replay and --record cannot go together", nullptr);
    return 0;
}

std::string in_out_dir(const Options& options, const std::string& name) {
    if (platform::is_absolute_path(name)) return name;
    if (options.out.empty() || options.out == ".") return name;
    // `options.out` is not empty past the test above, which back() requires. "shots" and "shots/"
    // both turn "a.bmp" into "shots/a.bmp".
    std::string path = options.out;
    if (path.back() != '/') path += '/';
    return path + name;
}

bool parse_scaling(const std::string& text, Scaling& out) {
    static const struct {
        const char* name;
        Scaling value;
    } kNames[] = {{"auto", Scaling::Auto}, {"integer", Scaling::Integer}, {"fit", Scaling::Fit}, {"sharp", Scaling::Sharp}};
    for (const auto& n : kNames) {
        if (text == n.name) {
            out = n.value;
            return true;
        }
    }
    return false;
}

// Auto depends on the window's present state, so ask again after a switch to or from fullscreen
// instead of keeping the answer.
Scaling scaling_in_use(Scaling chosen, bool fullscreen) {
    if (chosen != Scaling::Auto) return chosen;
    return fullscreen ? Scaling::Sharp : Scaling::Integer;
}

bool parse_pad(const std::string& text, PadChoice& out) {
    if (text != "keys" && text != "stick") return false;
    out = text == "keys" ? PadChoice::Keys : PadChoice::Stick;
    return true;
}

// Local wall-clock time on the same scale as parse_calendar's result, so make_config can use
// either as the calendar start.
int64_t local_now() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return now + platform::local_time(now).utc_offset;
}

pc::Config make_config(const Options& options, int64_t now_local, char* const* environment) {
    pc::Config c;
    // The game's DOS environment is the one it was started with; a BLASTER
    // there places the card.
    for (char* const* e = environment; e && *e; ++e) {
        c.environment.emplace_back(*e);
        // If the variable appears twice, the later entry wins; the 8 skips "BLASTER=" itself.
        if (std::strncmp(*e, "BLASTER=", 8) == 0) c.blaster = *e + 8;
    }
    // At the parser's limit of 640 KB this is 655360 bytes, well inside 32 bits.
    c.heap_bytes = options.heap_kb * 1024u;
    c.ems_kb = options.ems_kb;
    c.sound_card = !options.no_sound;
    c.mouse = !options.no_mouse;
    c.data_dirs = options.data_dirs;
    if (options.headless) {
        // A virtual clock: the calendar starts where the options say, so
        // that two runs of one script are the same run.
        c.calendar_start = options.clock;
        c.realtime = false;
    } else {
        c.calendar_start = options.clock_given ? options.clock : now_local;
        // A start given with --clock turns `realtime` off even in a window; only a run that begins
        // at the host's present time has it on.
        c.realtime = !options.clock_given;
    }
    return c;
}

void print_usage(FILE* out) {
    // The text goes through fputs, not fprintf, so the bare '%' in it is printed as it stands.
    // Defaults and ranges are written out by hand here and must be changed along with the
    // parser's.
    std::fputs(
        "usage: kestrion [options]\n"
        "  --headless            run without a window on a virtual clock\n"
        "  --script FILE         headless: input script to play\n"
        "  --out DIR             headless: folder for screenshots and captures (default .)\n"
        "  --seconds N           end after N seconds of machine time\n"
        "  --clock YYYY-MM-DDTHH:MM:SS\n"
        "                        calendar time at start (headless default 2000-01-01T12:00:00)\n"
        "  --audio FILE.wav      write the sound output to a WAV file\n"
        "  --fullscreen          start in fullscreen (F11 switches)\n"
        "  --scale N             window size as N times 640 x 480\n"
        "  --scaling auto|integer|fit|sharp\n"
        "                        window: whole multiples of 640 x 480, fill at 4:3 with\n"
        "                        nearest pixels, or sharp (whole multiples, then smoothed to\n"
        "                        fill at 4:3); auto (default) is sharp in fullscreen, else integer\n"
        "  --pad keys|stick      a game pad as the keyboard (default) or as the PC's stick\n"
        "  --volume N            window: the sound's volume, 0 to 100 percent (default 100;\n"
        "                        Ctrl+minus and Ctrl+equals change it while the game runs)\n"
        "  --pause-inactive      window: the game stands still while the window lacks focus\n"
        "  --record FILE         write a journal of every input of the run to FILE\n"
        "  --replay FILE         play a journal back (headless: the same run, bit for bit)\n"
        "  --dir DIR             the game's folder for its files (default: see the manual)\n"
        "  --no-sound            no sound card in the machine\n"
        "  --no-mouse            no mouse in the machine\n"
"  --joy-deadzone N      window: pad deflections below N% read as centred (default 10)\n"
        "  --renderer NAME       window drawing: auto (default), software, or a renderer's name\n"
        "  --verbose             say which renderer and sound device are in use\n"
        "  --ems-kb N            expanded memory in KB (0 = none; default 4096)\n"
        "  --heap-kb N           conventional memory free for the game in KB (default 500)\n"
        "  --help                this text\n"
        "  --version             the version (with --verbose: the renderer it would use)\n",
        out);
}

}  // namespace host

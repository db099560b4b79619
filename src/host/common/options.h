// Host options: what the command line of the executable may say.  The program
// itself takes no arguments; everything here is about the machine it runs on
// and the host that attaches it to the world.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

// How the window scales the picture: whole multiples of 640 x 480, the
// largest 4:3 area with nearest pixels, or that area through a sharp
// prescale (whole multiples, then a smooth last step).  Auto is sharp in
// fullscreen and integer in a window.
enum class Scaling { Auto, Integer, Fit, Sharp };

// How a game pad reaches the PC (host/common/controls.h).
enum class PadChoice { Keys, Stick };

// The longest run: --seconds takes at most a week of machine time, and a
// replay runs for that long at most.
constexpr double kLongestRunSeconds = 7 * 86400.0;

struct Options {
    bool headless = false;
    std::string script;        // headless input script ("" = none)
    std::string out = ".";     // headless captures go here
    double seconds = 0;        // run length in machine seconds; 0 = not given
    bool clock_given = false;
    int64_t clock = 946728000; // calendar time at start (2000-01-01T12:00:00)
    std::string audio;         // WAV capture of the sound output ("" = none)
    bool fullscreen = false;
    int scale = 0;             // window size factor; 0 = choose from the desktop
    bool no_sound = false;
    bool no_mouse = false;
    int joy_deadzone = 10;     // window: pad dead zone in percent of travel
    uint32_t ems_kb = 4096;
    uint32_t heap_kb = 500;
    std::string renderer;      // window host: "" or "auto" = choose, else a renderer's name
    bool verbose = false;      // window host: say what it chose (renderer, sound device)
    Scaling scaling = Scaling::Auto;  // window: how the picture fills it
    PadChoice pad = PadChoice::Keys;  // window and headless: the pad as keys or as the stick
    int volume = 100;                 // window: the sound's master volume in percent
    bool pause_inactive = false;  // window: the machine stands still while the window lacks focus
    std::string record;        // journal of the run's input to write ("" = none)
    std::string replay;        // journal to play back instead of live input ("" = none)
    std::string dir;           // the PC's current directory ("" = chosen at start)
    std::string audio_device;  // window: the sound device by name ("" = the default)
    std::vector<std::string> data_dirs;  // where data files the PC's directory lacks are read from
    bool help = false;
    bool version = false;
};

// Parses argv[1..argc-1] into `out`.  Returns 0 when the options are good
// (look at out.help and out.version before going on) and 2 after writing a
// one-line error to `err` otherwise.  Arguments that are not options go to
// `args` when it is given (a tool's own operands); otherwise they are an
// error, as the game takes none.
int parse_options(int argc, const char* const* argv, Options& out, FILE* err,
                  std::vector<std::string>* args = nullptr);

// "YYYY-MM-DDTHH:MM:SS" as seconds since 1970-01-01T00:00:00 (the time is
// taken as it stands, without a zone).  False for anything else, including
// dates that do not exist.
bool parse_calendar(const char* text, int64_t& seconds);

// The machine the options describe.  `now_local` is the host's local time as
// seconds since the epoch (used by a real-time host without --clock);
// `environment` the process's environment (null-terminated "NAME=value"
// strings, or null for none), which becomes the DOS environment and, through
// its BLASTER, places the sound card.
pc::Config make_config(const Options& options, int64_t now_local, char* const* environment = nullptr);

// Where a headless capture named `name` goes: under --out unless the name
// is an absolute path.
std::string in_out_dir(const Options& options, const std::string& name);

// The host's local time of day, as seconds since the epoch read as UTC.
int64_t local_now();

// "auto", "integer", "fit" or "sharp"; false for anything else.
bool parse_scaling(const std::string& text, Scaling& out);
// The scaling a window uses, Auto resolved by whether it is fullscreen.
Scaling scaling_in_use(Scaling chosen, bool fullscreen);
// "keys" or "stick"; false for anything else.
bool parse_pad(const std::string& text, PadChoice& out);

// The usage text of --help.
void print_usage(FILE* out);

}  // namespace host

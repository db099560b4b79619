// Where the game's files are, and the host's own settings file.
#include "host/common/dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/common/input_file.h"
#include "platform/platform.h"

namespace host {

namespace {

// The settings file is a few lines; anything much longer is no settings file.
constexpr size_t kSettingsFileLimit = size_t(1) << 20;

bool is_dir(const std::string& path) { return platform::kind_of(path) == platform::Kind::Directory; }

bool is_file(const std::string& path) { return platform::kind_of(path) == platform::Kind::File; }

// Creates `path` and the folders above it (private to the user, as the
// per-user folders are).  False, with `error` set, when one cannot be made.
bool make_dirs(const std::string& path, std::string& error) {
    // An existing folder ends the recursion, and so does the empty path.
    if (path.empty() || is_dir(path)) return true;
    // The folder above is made first. For "/home/u/a/b", with /home/u there already, the call for
    // "/home/u/a" stops at "/home/u", makes "a", and then this call makes "b". A slash at position
    // 0 is not cut off, since nothing but the empty path would be left of "/a".
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash), error)) return false;
    // Whatever is there already is taken; entering it says what it is.
    return platform::make_directory(path, true, error) || platform::entry_exists(path);
}

// Joins the texts only; ".." and links stay as they are. An empty path stays empty, as it would
// otherwise become the current directory with a slash behind it. When the current directory cannot
// be had, the path comes back relative.
std::string absolute(const std::string& path) {
    if (path.empty() || platform::is_absolute_path(path)) return path;
    const std::string cwd = platform::current_directory();
    if (cwd.empty()) return path;
    return cwd + "/" + path;
}

// The carriage return is cut only at the end, where a file with CRLF lines leaves it: " volume =
// 50\r" becomes "volume = 50".
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

// The order of the add() calls is the order of search, because find_data_file takes the first
// folder that has the file.
std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs;
    // Drops a folder without the marker file and one already listed. Folders are compared as text,
    // so the same folder spelled in two ways can be listed twice; the search then only looks there
    // again.
    auto add = [&](const std::string& d) {
        if (d.empty() || !is_file(d + "/" + kDataMarker)) return;
        for (const std::string& have : dirs)
            if (have == d) return;
        dirs.push_back(d);
    };
    const std::string bin = platform::program_directory();
    if (!bin.empty()) add(bin + "/../share/kestrion");
#ifdef KESTRION_DATADIR
    add(KESTRION_DATADIR);
#endif
    add(bin + "/data");  // the Windows package's data, beside the programs
    add(bin);
    return dirs;
}

// The folders are tested on the disk again at each call, and only when the name is not found as
// given. A name from the current directory comes back unchanged, that is, relative.
std::string find_data_file(const std::string& name) {
    if (is_file(name)) return name;
    for (const std::string& d : data_dirs())
        if (is_file(d + "/" + name)) return d + "/" + name;
    return "";
}

// An empty base must stay empty: with the folder name added it would read as a folder at the root,
// and enter_game_dir could no longer tell that there is no home.
std::string user_data_dir() {
    const std::string base = platform::user_data_directory();
    return base.empty() ? "" : base + "/" + platform::program_folder_name("kestrion");
}

// The order matters: choose the folder, make the option paths absolute, create the folder, and
// only then change to it.
bool enter_game_dir(Options& options, std::string& error) {
    std::string dir;
    if (!options.dir.empty()) {
        dir = options.dir;
    } else if (is_file(kDataMarker)) {
        // The current directory does not change on this way out, so relative option paths still
        // hold, and options.data_dirs is left as it came in.
        return true;  // the working directory holds the game: it stays the PC's
    } else {
        dir = user_data_dir();
        if (dir.empty()) {
            error = "no folder for the game's files (HOME is not set; give --dir DIR)";
            return false;
        }
    }
    // This has to come before change_directory. Started in /home/u with --dir g and the script
    // run.txt, the script becomes /home/u/run.txt; after the change the same name would mean
    // /home/u/g/run.txt.
    for (std::string* p : {&options.script, &options.audio, &options.record, &options.replay}) *p = absolute(*p);
    options.out = absolute(options.out);
    options.dir = absolute(dir);
    options.data_dirs = data_dirs();
    std::string why;
    // `dir` may still be relative here, which is right as long as the process has not left the
    // folder it was started in.
    if (!make_dirs(dir, why)) {
        error = dir + ": cannot create the game's folder: " + why;
        return false;
    }
    if (!platform::change_directory(dir)) {
        error = dir + ": cannot enter the game's folder: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string settings_path() {
    const std::string base = platform::user_config_directory();
    return base.empty() ? "" : base + "/" + platform::program_folder_name("kestrion") + "/kestrion.conf";
}

// Each key and value here must be one that apply_settings accepts, or the file written on the
// first run would bring warnings on the next start.
std::string default_settings_text() {
    return "# Kestrion's window settings: one \"key = value\" a line; '#' starts a comment.\n"
           "# Options given on the command line win over these.\n"
           "\n"
           "# How the picture fills the window: integer (the largest whole multiple of\n"
           "# 640 x 480 that fits, centred), fit (the largest 4:3 area), sharp (the\n"
           "# largest whole multiple, then smoothed to the largest 4:3 area) or auto\n"
           "# (sharp in fullscreen, integer in a window).\n"
           "scaling = auto\n"
           "\n"
           "# A game pad as the keyboard (keys) or as the PC's analogue stick (stick).\n"
           "pad = keys\n"
           "\n"
           "# The sound's volume in percent (0 to 100); Ctrl+minus and Ctrl+equals change it.\n"
           "volume = 100\n"
           "\n"
           "# Start in fullscreen (F11 or Alt+Enter switches): yes or no.\n"
           "fullscreen = no\n"
           "\n"
           "# Stand still while the window lacks focus: yes or no.\n"
           "pause-inactive = no\n"
           "\n"
           "# Pad deflections within this many percent of the centre read as centred (0 to 90).\n"
           "joy-deadzone = 10\n"
           "\n"
           "# The sound device by name; empty for the system's default.\n"
           "audio-device =\n";
}

// Settings are applied line by line, straight into `options`: when a key appears twice the later
// good value stays, and a bad value leaves what was there before. `err` may be null, and then the
// warnings are dropped.
void apply_settings(const std::string& text, const std::string& path, Options& options, FILE* err) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // What the file says is shown with its control characters escaped, so
    // that a line of it cannot drive the terminal.
    const std::string shown_path = escape_control(path);
    // `n` is captured by reference, so a warning names the line being read at that moment.
    auto warn = [&](const std::string& what) {
        if (err) std::fprintf(err, "kestrion: %s:%d: %s\n", shown_path.c_str(), n, escape_control(what).c_str());
    };
    auto yes_no = [&](const std::string& v, bool& out) {
        if (v == "yes" || v == "no") {
            out = v == "yes";
            return true;
        }
        return false;
    };
    // A whole number from 0 to `hi` (at most three digits).
    auto whole = [](const std::string& v, long hi, int& out) {
        char* end = nullptr;
        // The limit of three characters comes before strtol, so the number cannot overflow. For
        // "1000" strtol is not called and `end` stays null, for "50%" `end` stops at the percent
        // sign, and both are refused. `out` is written only on success.
        const long n = v.empty() || v.size() > 3 ? -1 : std::strtol(v.c_str(), &end, 10);
        if (n < 0 || n > hi || !end || *end) return false;
        out = int(n);
        return true;
    };
    // At most 10000 lines are looked at; what follows them is ignored without a warning.
    while (std::getline(in, line) && n < 10000) {
        ++n;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            warn("not a setting (key = value)");
            continue;
        }
        // Only the first '=' divides the line, so "audio-device = a=b" gives the value "a=b".
        const std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        if (key == "scaling") {
            if (!parse_scaling(value, options.scaling)) warn("scaling is auto, integer, fit or sharp");
        } else if (key == "pad") {
            if (!parse_pad(value, options.pad)) warn("pad is keys or stick");
        } else if (key == "volume") {
            if (!whole(value, 100, options.volume)) warn("volume is a whole number from 0 to 100");
        } else if (key == "fullscreen") {
            if (!yes_no(value, options.fullscreen)) warn("fullscreen is yes or no");
        } else if (key == "pause-inactive") {
            if (!yes_no(value, options.pause_inactive)) warn("pause-inactive is yes or no");
        } else if (key == "joy-deadzone") {
            if (!whole(value, 90, options.joy_deadzone)) warn("joy-deadzone is a whole number from 0 to 90");
        } else if (key == "audio-device") {
            // An empty value is accepted and clears the name, which is how the file asks for the
            // default device.
            if (value.size() > 200) warn("audio-device: name too long");
            else options.audio_device = value;
        } else {
            warn("unknown setting '" + key + "'");
        }
    }
}

void load_settings(Options& options, FILE* err) {
    const std::string path = settings_path();
    if (path.empty()) return;
    // Only a path with nothing at it goes on to the writing of the defaults below.
    if (platform::kind_of(path) != platform::Kind::Absent) {
        // Read only when it is a regular file of a sensible size: a pipe or
        // a device put in its place is refused at once.  One that is there
        // but cannot be read is never replaced.
        std::string text, why;
        if (read_input_file(path, kSettingsFileLimit, text, why))
            apply_settings(text, path, options, err);
        else if (err)
            std::fprintf(err, "kestrion: %s: settings not read: %s\n", escape_control(path).c_str(), why.c_str());
        return;
    }
    const size_t slash = path.find_last_of('/');
    std::string error;
    const std::string text = default_settings_text();
    // settings_path puts a slash before the file name, so `slash` is always found. A failure to
    // write is not reported: `options` keeps its values, and the next start finds no file and
    // tries again.
    if (make_dirs(path.substr(0, slash), error)) platform::replace_file(path, text.data(), text.size());
}

}  // namespace host

// Where the game's files are, and the host's own settings file.
#include "host/common/dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// Finds the folders the game runs in and reads its data from, and loads the host's settings file.
// enter_game_dir picks the game's folder, resolves the paths held in Options, creates the folder
// if needed and makes it the working directory. Data files are looked for in the working directory
// first, then in the folders data_dirs returns. load_settings feeds the settings file to
// apply_settings, or writes a default one when there is none. Both apply_settings and
// enter_game_dir change the Options they are given, so the order in which callers run them against
// other sources of options matters.
bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates `path` and the folders above it (private to the user, as the
// per-user folders are).
bool make_dirs(const std::string& path) {
    // The empty path counts as present, which ends the recursion for a relative path.
    if (path.empty() || is_dir(path)) return true;
    const size_t slash = path.find_last_of('/');
    // Parents come first, since mkdir makes one level only: for /a/b/c this recurses to /a/b, then
    // /a. A slash at index 0 is the root, which needs no making.
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) return false;
    // EEXIST is success: another process may have made the folder since the check above.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string binary_dir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink does not terminate the buffer, so the string is built from the returned length.
    if (n <= 0) return "";
    std::string path(buf, size_t(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// An empty path stays empty, so an option that was not given still reads as not given. The result
// depends on the working directory at the time of the call.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// $VAR when it is an absolute path (the base-directory rules ignore a
// relative one), else $HOME/fallback; "" without a home.
std::string base_dir(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/" + fallback;
}

// Writes a neighbouring .tmp file and renames it over the target, so a failed write leaves an
// existing file as it was. Being in the same folder keeps the rename within one file system.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a short write; buffered data may also fail
    // only here.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

// The order is the search priority. A folder counts only if it holds kDataMarker, and one already
// listed under the same spelling is skipped.
std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs;
    auto add = [&](const std::string& d) {
        if (d.empty() || !is_file(d + "/" + kDataMarker)) return;
        for (const std::string& have : dirs)
            if (have == d) return;
        dirs.push_back(d);
    };
    const std::string bin = binary_dir();
    if (!bin.empty()) add(bin + "/../share/kestrion");
#ifdef KESTRION_DATADIR
    add(KESTRION_DATADIR);
#endif
    add(bin);
    return dirs;
}

std::string find_data_file(const std::string& name) {
    if (is_file(name)) return name;
    for (const std::string& d : data_dirs())
        if (is_file(d + "/" + name)) return d + "/" + name;
    return "";
}

std::string user_data_dir() {
    const std::string base = base_dir("XDG_DATA_HOME", ".local/share");
    return base.empty() ? "" : base + "/kestrion";
}

bool enter_game_dir(Options& options, std::string& error) {
    std::string dir;
    if (!options.dir.empty()) {
        dir = options.dir;
    } else if (is_file(kDataMarker)) {
        // No chdir happens on this path, so relative paths in the options keep their meaning.
        return true;  // the working directory holds the game: it stays the PC's
    } else {
        dir = user_data_dir();
        if (dir.empty()) {
            error = "no folder for the game's files (HOME is not set; give --dir DIR)";
            return false;
        }
    }
    // Must come before the chdir below, after which relative paths would resolve against the
    // game's folder.
    for (std::string* p : {&options.script, &options.audio, &options.record, &options.replay}) *p = absolute(*p);
    options.out = absolute(options.out);
    options.dir = absolute(dir);
    options.data_dirs = data_dirs();
    if (!make_dirs(dir)) {
        error = dir + ": cannot create the game's folder: " + std::strerror(errno);
        return false;
    }
    if (::chdir(dir.c_str()) != 0) {
        error = dir + ": cannot enter the game's folder: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string settings_path() {
    const std::string base = base_dir("XDG_CONFIG_HOME", ".config");
    return base.empty() ? "" : base + "/kestrion/kestrion.conf";
}

// load_settings writes this text without applying it, so it first takes effect on the next start.
// The keys and values must be ones apply_settings accepts.
std::string default_settings_text() {
    return "# Kestrion's window settings: one \"key = value\" a line; '#' starts a comment.\n"
           "# Options given on the command line win over these.\n"
           "\n"
           "# How the picture fills the window: integer (the largest whole multiple of\n"
           "# 640 x 480 that fits, centred) or fit (the largest 4:3 area).\n"
           "scaling = integer\n"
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

// A bad line is reported with its number and leaves its option unchanged; when a key is repeated,
// the last valid value wins. Values already in options are overwritten, so command-line options
// win only if they are applied afterwards.
void apply_settings(const std::string& text, const std::string& path, Options& options, FILE* err) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto warn = [&](const std::string& what) {
        if (err) std::fprintf(err, "kestrion: %s:%d: %s\n", path.c_str(), n, what.c_str());
    };
    auto yes_no = [&](const std::string& v, bool& out) {
        if (v == "yes" || v == "no") {
            out = v == "yes";
            return true;
        }
        return false;
    };
    while (std::getline(in, line) && n < 10000) {
        ++n;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first '=', so a value may itself contain one: "audio-device = a=b" gives
        // "a=b".
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            warn("not a setting (key = value)");
            continue;
        }
        const std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        if (key == "scaling") {
            if (value == "integer" || value == "fit")
                options.scaling_fit = value == "fit";
            else
                warn("scaling is integer or fit");
        } else if (key == "fullscreen") {
            if (!yes_no(value, options.fullscreen)) warn("fullscreen is yes or no");
        } else if (key == "pause-inactive") {
            if (!yes_no(value, options.pause_inactive)) warn("pause-inactive is yes or no");
        } else if (key == "joy-deadzone") {
            char* end = nullptr;
            // More than three characters are refused before strtol, leaving end null. "12x" stops
            // at the x and "100" exceeds 90, so both get the warning.
            const long v = value.empty() || value.size() > 3 ? -1 : std::strtol(value.c_str(), &end, 10);
            if (v < 0 || v > 90 || !end || *end) warn("joy-deadzone is a whole number from 0 to 90");
            else options.joy_deadzone = int(v);
        } else if (key == "audio-device") {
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
    struct stat st;
    // stat tells a missing file from one that exists but cannot be opened; only the missing one
    // gets the defaults.
    const bool there = ::stat(path.c_str(), &st) == 0;
    std::ifstream f(path, std::ios::binary);
    if (there && f) {
        std::ostringstream ss;
        ss << f.rdbuf();
        apply_settings(ss.str(), path, options, err);
        return;
    }
    if (there) return;  // there but unreadable: never replaced
    const size_t slash = path.find_last_of('/');
    // Best effort: if the folder or file cannot be written, the game goes on with the options it
    // has.
    if (make_dirs(path.substr(0, slash))) write_whole(path, default_settings_text());
}

}  // namespace host

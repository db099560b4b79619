// ksnloops: plays drum loops on the same PC model as the game.  It starts
// the machine with the game's host options, the sound driver and the
// sequencer, compiles the loops of a library (".drl") or of a single-loop
// file (".rl"), queues them as one song and plays it through the window's
// sound device, or headless on the virtual clock into a WAV capture.  A
// library named without a folder that is not in the current directory is
// read from the game's data folders, as the game reads its data; what the
// program says on its way out (its errors) goes to standard error, and a
// run that fails leaves no capture behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/db.h"
#include "host/common/dirs.h"
#include "host/common/options.h"
#include "host/start.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "platform/platform.h"
#include "sound/audio.h"
#include "sound/music.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

#ifndef KESTRION_VERSION
#define KESTRION_VERSION "0"
#endif

namespace {

struct Player {
    std::string file;                // the loop file, as named in its folder
    std::vector<std::string> loops;  // loops to queue; empty: all of a library
    std::string database;            // effect database the thumps come from
    bool repeat = false;
    bool list = false;
};

Player player;

void usage(FILE* out) {
    std::fputs(
        "usage: ksnloops [options] FILE.drl|FILE.rl [LOOP ...]\n"
        "Plays the named loops of a library one after another (every loop of it, in\n"
        "order, when none is named), or the loop of a single-loop file.  The file's\n"
        "folder is the machine's drive: thump files are found beside it.  A file\n"
        "named without a folder that is not in the current one is looked for in the\n"
        "game's data folders (the installed share/kestrion), as are missing thumps.\n"
        "  --database NAME       take every thump from the effect database NAME\n"
        "                        (NAME.dbk and NAME.dbo) by its @-number\n"
        "  --repeat              go back to the first loop when the song is over\n"
        "  --list                print the compiled loops instead of playing them\n"
        "                        (without a window)\n"
        "  --headless, --audio FILE.wav, --out DIR, --seconds N and the other\n"
        "                        options of kestrion (kestrion --help)\n"
        "  --help, --version     what they say\n",
        out);
}

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && dos_stricmp(s.c_str() + s.size() - n, tail) == 0;
}

std::string absolute(const std::string& path, const std::string& cwd) {
    return path.empty() || platform::is_absolute_path(path) ? path : cwd + "/" + path;
}

// The options of the player itself; the rest goes to the host's parser.
// Returns -1 to go on, else the exit status.
int parse(int argc, char** argv, host::Options& options) {
    std::vector<const char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--database" || a.rfind("--database=", 0) == 0) {
            if (a == "--database") {
                if (i + 1 >= argc || !*argv[i + 1]) {
                    std::fprintf(stderr, "ksnloops: --database needs a name (try --help)\n");
                    return 2;
                }
                player.database = argv[++i];
            } else {
                player.database = a.substr(11);
            }
        } else if (a == "--repeat") {
            player.repeat = true;
        } else if (a == "--list") {
            player.list = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::vector<std::string> args;
    if (const int status = host::parse_options(static_cast<int>(rest.size()), rest.data(), options, stderr, &args);
        status != 0)
        return status;
    if (options.help) {
        usage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ksnloops %s\n", KESTRION_VERSION);
        return 0;
    }
    if (args.empty()) {
        std::fprintf(stderr, "ksnloops: name a loop file (try --help)\n");
        return 2;
    }
    player.file = args[0];
    player.loops.assign(args.begin() + 1, args.end());
    if (ends_with(player.file, ".rl") && !player.loops.empty()) {
        std::fprintf(stderr, "ksnloops: %s holds one loop; name loops only with a library\n", player.file.c_str());
        return 2;
    }
    // A listing plays nothing and needs no window.
    if (player.list) options.headless = true;
    if (options.headless && player.repeat && options.seconds <= 0 && options.script.empty() && !player.list) {
        std::fprintf(stderr, "ksnloops: --repeat plays for ever: give --seconds with --headless\n");
        return 2;
    }
    return -1;
}

// The folder of the loop file becomes the current directory, the machine's
// drive; captures and scripts named relative to where the player started
// stay there.
int enter_folder(host::Options& options) {
    const std::string cwd = platform::current_directory();
    if (cwd.empty()) {
        std::perror("ksnloops: getcwd");
        return 2;
    }
    options.out = absolute(options.out, cwd);
    options.script = absolute(options.script, cwd);
    // The window host writes its capture where it is named (the headless
    // host puts a relative name in the --out folder, made absolute above).
    if (!options.headless) options.audio = absolute(options.audio, cwd);
    const size_t slash = player.file.rfind('/');
    if (slash == std::string::npos) return -1;
    const std::string folder = slash == 0 ? "/" : player.file.substr(0, slash);
    if (!platform::change_directory(folder)) {
        std::fprintf(stderr, "ksnloops: %s: no such folder\n", folder.c_str());
        return 2;
    }
    player.file = player.file.substr(slash + 1);
    return -1;
}

// The machine's standard output, where the program's exit messages go: the
// player's own output is its listing, so they go to standard error.
void to_stderr(const char* data, size_t len) { std::fwrite(data, 1, len, stderr); }

// The capture the run writes ("" when none); removed when the run fails.
std::string capture_path;

void remove_failed_capture(int status) {
    if (status != 0 && !capture_path.empty()) std::remove(capture_path.c_str());
}

// Says where a language error stopped the player, after the program's own
// message: which loop, and the line counted from the loop's first line.
void explain_stop() {
    if (!rl_compiling) return;
    std::fflush(stdout);
    if (svcs_clue_num != 0)
        std::fprintf(stderr, "ksnloops: %s: loop '%s', line %lu of the loop: %s\n", player.file.c_str(), rl_compiling,
                     static_cast<unsigned long>(svcs_clue_num), svcs_clue_text ? svcs_clue_text : "");
    else
        std::fprintf(stderr, "ksnloops: %s: loop '%s': %s\n", player.file.c_str(), rl_compiling,
                     svcs_clue_text ? svcs_clue_text : "");
}

std::string track_text(const rl_rloop* r, int k) {
    std::string s;
    for (uint32_t t = 0; t < r->length; ++t) {
        const uint8_t v = r->hit_tracks[k][t];
        s += v == 0 ? '.' : v == 1 ? '*' : v == 2 ? '<' : v == 3 ? '>' : static_cast<char>('a' + v - 5);
    }
    return s;
}

void list_loop(const rl_rloop* r) {
    std::printf("rloop %s length %u period1 %d period2 %d reloop %u thumps %d\n", r->name, r->length, r->period1,
                r->period2, r->reloop, r->thump_count);
    for (int k = 0; k < r->thump_count; ++k) {
        const rl_thump* t = r->thump_table[k];
        std::printf("thump %d %s atnum %u samples %u\n", k, t->name, t->atnum, t->length);
        std::printf("track %d %s\n", k, track_text(r, k).c_str());
    }
}

// A line of text on the machine's text screen, for the window.
void show(int row, const std::string& text) {
    uint8_t* screen = video_memory(0xB800);
    if (!screen) return;
    for (int col = 0; col < 80; ++col) {
        screen[(row * 80 + col) * 2] = static_cast<uint8_t>(col < static_cast<int>(text.size()) ? text[col] : ' ');
        screen[(row * 80 + col) * 2 + 1] = 0x07;
    }
}

[[noreturn]] void play() {
    sound_startup(22050);
    // Nothing can be played: an error, not a normal end.
    if (!pbdig.present) {
        svcs_clue("the machine has no sound card");
        svcs_abort(105);
    }
    audio_effects = 1;
    audio_music = 1;
    audio_apply();

    static db_record database{};
    if (!player.database.empty()) {
        db_load(&database, player.database.c_str(), ATNUM | TRYEMM | TOSIGNED);
        sequencer_set_database(&database);
    }

    std::FILE* f = dos_fopen(player.file.c_str(), "rb");
    if (!f) {
        svcs_clue(player.file.c_str());
        svcs_abort(30);
    }
    std::vector<std::string> names;
    if (ends_with(player.file, ".rl")) {
        skip_text_header(f);
        const std::string stem = player.file.substr(0, player.file.size() - 3);
        rloop_cache(f, stem.c_str());
        std::fclose(f);
        names.push_back(stem);
    } else {
        std::fclose(f);
        if (player.loops.empty()) {
            rloop_library(player.file.c_str(), 1);
            for (int i = 0; i < RL_RLOOPS; ++i)
                if (rl_rloops[i].name[0]) names.push_back(rl_rloops[i].name);
            if (names.empty()) {
                const std::string clue = "no loops in '" + player.file + "'";
                svcs_clue(clue.c_str());
                svcs_abort(105);
            }
        } else {
            rloop_library(player.file.c_str(), 0);
            names = player.loops;
        }
    }

    for (size_t i = 0; i < names.size(); ++i) {
        const uint16_t flags = player.repeat && i == 0 ? 1 : 0;
        sequencer_append(names[i].c_str(), flags, player.repeat ? 0 : 1);
    }
    if (player.list) {
        for (int i = 0; i < RL_COUNTERS; ++i)
            if (rl_counters[i].in_use) list_loop(rl_counters[i].rloop);
        std::fflush(stdout);
        svcs_abort(20);
    }

    std::string queued;
    for (const std::string& n : names) queued += (queued.empty() ? "" : ", ") + n;
    show(0, "ksnloops: " + player.file);
    show(1, "playing " + queued.substr(0, 71));
    show(3, "Esc ends");

    sequencer_play();
    for (;;) {
        tick_wait(1);
        if (kbd_hit() && kbd_getkey() == KEY_ESC) break;
        if (!player.repeat && rl_sequencer.now >= rl_sequencer.song_length) {
            // Everything is rendered; the last thumps and the card's buffer
            // play out in well under a second.
            tick_wait(19);
            break;
        }
    }
    sequencer_stop();
    svcs_abort(20);
}

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    if (const int status = parse(argc, argv, options); status >= 0) return status;
    if (const int status = enter_folder(options); status >= 0) return status;
    // A headless song ends by itself; the host's own limit is only a stop.
    if (options.headless && options.seconds <= 0 && options.script.empty()) options.seconds = 3600;
    // Files the machine's drive lacks (the library itself, when named
    // without a folder, and its thumps) come from the game's data folders.
    options.data_dirs = host::data_dirs();
    std::atexit(explain_stop);
    // Registered before the host's own handler too, so that it runs once
    // more after the host has completed and closed the capture: an open file
    // cannot be removed on Windows.
    platform::on_exit_status(remove_failed_capture);
    if (const int status = host::start_machine(options, "ksnloops"); status != 0) return status;
    pc::set_stdout_sink(to_stderr);
    // Registered after the host's own handler, so it runs first: the capture
    // is unlinked before the host completes it.
    if (!options.audio.empty())
        capture_path = options.headless ? host::in_out_dir(options, options.audio) : options.audio;
    platform::on_exit_status(remove_failed_capture);
    play();
}

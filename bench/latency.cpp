// How long a key takes to show on the screen: the real game binary in its
// window on a private virtual X server (Xvfb), keys sent with the XTest
// extension at random moments, and the X screen read (through shared
// memory) every half millisecond for the first change in the part of the
// screen that answers.  Two cases:
//  - the title: Enter brings up the device question (Esc takes it away);
//  - play: P shows the pause text (X goes on).
// For each it prints min / median / 95th percentile / max over the presses,
// and the game process's processor time and wake-ups (voluntary context
// switches of all its threads) a second over each part of the run.
//
// Beside the figure seen from outside it prints, per press and from the
// window host's own notes (KESTRION_TIMES_FILE, see host/sdl/sdl_trace.h),
// where the time went:
//   in       the key sent -> the host handing it to the machine
//   program  the machine time from then to the end of the answering picture
//            (the program's own wait: it reads the keyboard once a frame)
//   out      the picture finished -> its pixels at the X server
//   seen     the pixels at the X server -> this bench seeing them
// A game built without the notes gives the outside figures only.
//
//   bench_latency [PRESSES] [RUNS] [GAME_DIR...]
// PRESSES per case (default 60), RUNS rounds (default 1); each round runs
// every game directory given (default the build's, or
// KESTRION_BENCH_GAME_DIR) one after the other, so that several builds are
// measured side by side under the same load.  With more than one round the
// summary gives min / median / max over the rounds.  KESTRION_BENCH_DEBUG
// naming a folder writes there what the first press of each case learned
// (the region before and after it, as PPM pictures).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "figures.h"
#include "game_copy.h"
#include "x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPitHz = 1193182.0;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
void sleep_ms(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000))); }

// --- the process's processor time and wake-ups ---------------------------------
struct Usage {
    double cpu_s = 0;    // user + system, all threads
    double wakes = 0;    // voluntary context switches, all threads
    int64_t at = 0;
};

Usage usage_of(pid_t pid) {
    Usage u;
    u.at = now_ns();
    // Each thread's time on a processor, in nanoseconds (schedstat's first
    // figure: finer than the clock ticks of stat), and its wake-ups.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            {
                std::ifstream sched(tasks + "/" + e->d_name + "/schedstat");
                double ns = 0;
                if (sched >> ns) u.cpu_s += ns / 1e9;
            }
            std::ifstream f(tasks + "/" + e->d_name + "/status");
            std::string line;
            while (std::getline(f, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakes += std::atof(line.c_str() + 24);
        }
        closedir(d);
    }
    return u;
}

struct Rate {
    double cpu_pct = 0, wakes = 0;
};
Rate rate(const Usage& a, const Usage& b) {
    const double s = double(b.at - a.at) / 1e9;
    if (s <= 0) return {};
    return {100.0 * (b.cpu_s - a.cpu_s) / s, (b.wakes - a.wakes) / s};
}

// --- the X side -------------------------------------------------------------------
struct Screen {
    Display* d = nullptr;
    XShmSegmentInfo shm{};
    XImage* img = nullptr;
    int rx = 0, ry = 0, rw = 0, rh = 0;  // the region read, on the root window

    bool open(const std::string& name) {
        d = XOpenDisplay(name.c_str());
        if (!d) return false;
        int ev = 0, er = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(d, &ev, &er, &major, &minor) || !XShmQueryExtension(d)) return false;
        return true;
    }
    void close() {
        drop_image();
        if (d) XCloseDisplay(d);
        d = nullptr;
    }
    void drop_image() {
        if (!img) return;
        XShmDetach(d, &shm);
        XDestroyImage(img);
        shmdt(shm.shmaddr);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        img = nullptr;
    }
    // The region of the root window that is read from now on.
    bool region(int x, int y, int w, int h) {
        drop_image();
        rx = x, ry = y, rw = w, rh = h;
        const int scr = DefaultScreen(d);
        img = XShmCreateImage(d, DefaultVisual(d, scr), unsigned(DefaultDepth(d, scr)), ZPixmap, nullptr, &shm,
                              unsigned(w), unsigned(h));
        if (!img) return false;
        shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(d, &shm);
        XSync(d, False);
        return true;
    }
    // One read of the region into `out` (0x00RRGGBB).
    bool grab(std::vector<uint32_t>& out) {
        if (!XShmGetImage(d, DefaultRootWindow(d), img, rx, ry, AllPlanes)) return false;
        out.resize(size_t(rw) * size_t(rh));
        for (int y = 0; y < rh; ++y)
            std::memcpy(&out[size_t(y) * size_t(rw)], img->data + size_t(y) * size_t(img->bytes_per_line),
                        size_t(rw) * 4);
        for (uint32_t& p : out) p &= 0xFFFFFF;
        return true;
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
        XSync(d, False);
    }
    void tap(KeySym sym) {
        key(sym, true);
        sleep_ms(30);
        key(sym, false);
    }
};

// The game's window (a child of the root: there is no window manager) and
// where its inside is on the screen.
bool find_window(Display* d, Window& win, int& x, int& y, int& w, int& h) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            XWindowAttributes a{};
            if (std::strcmp(name, "Kestrion") == 0 && XGetWindowAttributes(d, children[i], &a) &&
                a.map_state == IsViewable) {
                Window child = 0;
                win = children[i];
                XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &child);
                w = a.width;
                h = a.height;
                found = true;
            }
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// --- one case's presses -----------------------------------------------------------
struct Press {
    int64_t sent = 0;   // the key went to the X server
    int64_t seen = -1;  // the answer first seen
};

// Counts the pixels of `mask` (where the answer differs from the picture
// before) that show the answer now.
size_t answering(const std::vector<uint32_t>& now, const std::vector<uint32_t>& answer,
                 const std::vector<uint32_t>& before, const std::vector<uint32_t>& mask) {
    size_t n = 0;
    for (uint32_t i : mask) n += now[i] == answer[i] && now[i] != before[i];
    return n;
}

struct Case {
    const char* name;
    KeySym key, back;
    int scancode;                // the key's USB usage, as the host notes it
    double x0, y0, x1, y1;       // the region that answers, in parts of the window
    std::string scancode_name() const { return std::to_string(scancode); }
};

// Presses `c.key` `presses` times at random moments and sees when the answer
// shows; `back` then takes it away again.  The first press learns what the
// answer looks like and is not counted.
std::vector<Press> run_case(Screen& s, const Case& c, int presses, int wx, int wy, int ww, int wh, std::mt19937& rng) {
    std::vector<Press> out;
    s.region(wx + int(c.x0 * ww), wy + int(c.y0 * wh), int((c.x1 - c.x0) * ww), int((c.y1 - c.y0) * wh));
    std::vector<uint32_t> before, now, answer, mask;
    std::uniform_real_distribution<double> gap(250.0, 650.0);
    for (int i = 0; i <= presses; ++i) {
        sleep_ms(gap(rng));
        if (!s.grab(before)) break;
        Press p;
        p.sent = now_ns();
        s.key(c.key, true);
        const int64_t deadline = p.sent + 1'000'000'000;
        // The key goes up 40 ms later, as a typist's does (held, the
        // keyboard would repeat it).
        bool up = false;
        auto release_when_due = [&](int64_t t) {
            if (!up && t - p.sent >= 40'000'000) {
                s.key(c.key, false);
                up = true;
            }
        };
        if (i == 0) {
            // Learning: the answer is whatever the region settles to.
            sleep_ms(40);
            release_when_due(now_ns());
            sleep_ms(560);
            s.grab(answer);
            for (uint32_t k = 0; k < answer.size(); ++k)
                if (answer[k] != before[k]) mask.push_back(k);
            if (const char* debug = std::getenv("KESTRION_BENCH_DEBUG")) {
                std::fprintf(stderr, "latency: %s: the answer differs in %zu of %zu pixels\n", c.name, mask.size(),
                             answer.size());
                for (int k = 0; k < 2; ++k) {
                    const std::string name = std::string(debug) + "/" + c.scancode_name() + (k ? "-answer.ppm" : "-before.ppm");
                    if (FILE* f = std::fopen(name.c_str(), "wb")) {
                        std::fprintf(f, "P6 %d %d 255\n", s.rw, s.rh);
                        for (uint32_t px : k ? answer : before) {
                            const unsigned char rgb[3] = {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
                            std::fwrite(rgb, 1, 3, f);
                        }
                        std::fclose(f);
                    }
                }
            }
        } else {
            const size_t enough = std::max<size_t>(12, mask.size() / 20);
            for (;;) {
                const int64_t t = now_ns();
                release_when_due(t);
                if (t > deadline || !s.grab(now)) break;
                if (answering(now, answer, before, mask) >= enough) {
                    p.seen = now_ns();
                    break;
                }
                sleep_ms(0.5);
            }
            out.push_back(p);
        }
        sleep_ms(50);
        release_when_due(now_ns());
        sleep_ms(100);
        s.tap(c.back);
        // Wait for the answer to go before the next press.
        for (int k = 0; k < 200; ++k) {
            sleep_ms(5);
            if (!s.grab(now) || answering(now, answer, before, mask) < std::max<size_t>(12, mask.size() / 20)) break;
        }
    }
    return out;
}

// --- the host's notes -------------------------------------------------------------
struct Notes {
    struct Key {
        int scancode;
        int64_t posted;
        uint64_t clock;
    };
    struct Picture {
        int64_t done;
        uint64_t clock;
        int64_t shown;
    };
    std::vector<Key> keys;
    std::vector<Picture> pictures;
};

Notes read_notes(const std::string& path) {
    Notes n;
    std::ifstream f(path);
    std::string kind;
    while (f >> kind) {
        if (kind == "key") {
            Notes::Key k{};
            f >> k.scancode >> k.posted >> k.clock;
            n.keys.push_back(k);
        } else if (kind == "picture") {
            Notes::Picture p{};
            f >> p.done >> p.clock >> p.shown;
            n.pictures.push_back(p);
        } else {
            std::string rest;
            std::getline(f, rest);
        }
    }
    return n;
}

struct Share {
    double in = -1, program = -1, out = -1, seen = -1;
};

// Where a press's time went, from the notes: its key as the host handed it
// over, and the last picture at the X server before the answer was seen.
Share share_of(const Press& p, int scancode, const Notes& n) {
    Share s;
    if (p.seen < 0) return s;
    const Notes::Key* key = nullptr;
    for (const auto& k : n.keys)
        if (k.scancode == scancode && k.posted >= p.sent) {
            key = &k;
            break;
        }
    if (!key || key->posted > p.seen) return s;
    const Notes::Picture* pic = nullptr;
    for (const auto& q : n.pictures)
        if (q.shown <= p.seen && q.done >= key->posted) pic = &q;
    s.in = double(key->posted - p.sent) / 1e6;
    if (!pic) return s;
    s.program = (double(pic->clock) - double(key->clock)) * 1000.0 / kPitHz;
    s.out = double(pic->shown - pic->done) / 1e6;
    s.seen = double(p.seen - pic->shown) / 1e6;
    return s;
}

// --- figures ------------------------------------------------------------------------
struct Stats {
    double min = 0, median = 0, p95 = 0, max = 0;
    size_t n = 0;
};
Stats stats_of(std::vector<double> v) {
    Stats s;
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    s.n = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(std::ceil(q * double(v.size())) - 1))]; };
    s.min = v.front();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.p95 = at(0.95);
    s.max = v.back();
    return s;
}

struct CaseResult {
    Stats total, in, program, out, seen, host;
    int missed = 0;
    Rate usage;
};

struct RunResult {
    bool ok = false;
    std::string why;
    CaseResult title, play;
    Rate idle_title, idle_play;  // the title and play alone, no keys
    int status = -1;
};

CaseResult summarise(const std::vector<Press>& presses, int scancode, const Notes& notes, Rate usage) {
    CaseResult r;
    std::vector<double> total, in, program, out, seen, host;
    for (const Press& p : presses) {
        if (p.seen < 0) {
            ++r.missed;
            continue;
        }
        total.push_back(double(p.seen - p.sent) / 1e6);
        const Share s = share_of(p, scancode, notes);
        in.push_back(s.in);
        program.push_back(s.program);
        out.push_back(s.out);
        seen.push_back(s.seen);
        host.push_back(s.in >= 0 && s.out >= 0 ? s.in + s.out : -1);
    }
    r.total = stats_of(total);
    r.in = stats_of(in);
    r.program = stats_of(program);
    r.out = stats_of(out);
    r.seen = stats_of(seen);
    r.host = stats_of(host);
    r.usage = usage;
    return r;
}

constexpr Case kTitle{"title, Enter -> device question", XK_Return, XK_Escape, 40,
                      100.0 / 320, 71.0 / 200, 220.0 / 320, 84.0 / 200};
constexpr Case kPlay{"play, P -> pause text", XK_p, XK_x, 19, 136.0 / 640, 90.0 / 480, 476.0 / 640, 106.0 / 480};

RunResult run_once(const std::string& game, int presses, unsigned seed) {
    RunResult r;
    std::string display;
    const pid_t xvfb = start_xvfb(display);
    if (!xvfb) {
        r.why = "no virtual X server started";
        return r;
    }
    Screen s;
    const std::string dir = game_copy(game);
    const std::string times = dir + "/times.txt";
    pid_t pid = -1;
    std::mt19937 rng(seed);
    do {
        if (!s.open(display)) {
            r.why = "the X server lacks XTest or shared memory";
            break;
        }
        const std::string binary = game + "/kestrion";
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("KESTRION_TIMES_FILE", times.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execl(binary.c_str(), "kestrion", static_cast<char*>(nullptr));
            _exit(127);
        }
        Window win = 0;
        int wx = 0, wy = 0, ww = 0, wh = 0;
        bool found = false;
        for (int i = 0; i < 1000 && !found; ++i) {
            found = find_window(s.d, win, wx, wy, ww, wh);
            if (!found) sleep_ms(10);
        }
        if (!found) {
            r.why = "no window called Kestrion";
            break;
        }
        XSetInputFocus(s.d, win, RevertToParent, CurrentTime);
        XSync(s.d, False);
        // The logo, then the title.
        sleep_ms(8000);
        // Ten seconds alone, then the presses, each with its processor time.
        auto measure = [&](Rate& alone, Rate& pressing, const Case& c) {
            const Usage u0 = usage_of(pid);
            sleep_ms(10000);
            const Usage u1 = usage_of(pid);
            alone = rate(u0, u1);
            std::vector<Press> out = run_case(s, c, presses, wx, wy, ww, wh, rng);
            pressing = rate(u1, usage_of(pid));
            return out;
        };
        Rate title_usage, play_usage;
        const std::vector<Press> title = measure(r.idle_title, title_usage, kTitle);

        // Into play with the keyboard, with ships to spare for the minutes
        // of presses (Alt+F3 adds one).
        sleep_ms(300);
        s.tap(XK_Return);
        sleep_ms(300);
        s.tap(XK_k);
        sleep_ms(1500);
        for (int i = 0; i < 12; ++i) {
            s.key(XK_Alt_L, true);
            s.tap(XK_F3);
            s.key(XK_Alt_L, false);
            sleep_ms(100);
        }
        sleep_ms(500);
        const std::vector<Press> play = measure(r.idle_play, play_usage, kPlay);

        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        const Notes notes = read_notes(times);
        r.title = summarise(title, kTitle.scancode, notes, title_usage);
        r.play = summarise(play, kPlay.scancode, notes, play_usage);
        r.ok = true;
    } while (false);
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    s.close();
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

void print_stats(const char* what, const Stats& s) {
    if (s.n == 0) {
        std::printf("    %-8s (no notes)\n", what);
        return;
    }
    std::printf("    %-8s %6.1f / %6.1f / %6.1f / %6.1f ms\n", what, s.min, s.median, s.p95, s.max);
}

void print_case(const char* name, const CaseResult& c) {
    std::printf("  %s: %zu presses%s, min / median / 95th / max\n", name, c.total.n,
                c.missed ? (" (" + std::to_string(c.missed) + " never answered)").c_str() : "");
    print_stats("seen", c.total);
    print_stats("host", c.host);
    print_stats("in", c.in);
    print_stats("program", c.program);
    print_stats("out", c.out);
    print_stats("to X", c.seen);
    std::printf("    processor %.2f %% of a core, %.0f wake-ups a second\n", c.usage.cpu_pct, c.usage.wakes);
}

double load_average() {
    double l = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1) l = -1;
        std::fclose(f);
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 1;
    std::vector<std::string> games;
    // The game runs in a folder of its own: its binary is named whole.
    for (int i = 3; i < argc; ++i) games.push_back(std::filesystem::absolute(argv[i]).lexically_normal().string());
    if (games.empty()) {
        const char* other = std::getenv("KESTRION_BENCH_GAME_DIR");
        games.push_back(other && *other ? other : KESTRION_GAME_DIR);
    }
    for (const std::string& g : games)
        if (access((g + "/kestrion").c_str(), X_OK) != 0) {
            std::printf("latency: no game binary at %s/kestrion\n", g.c_str());
            return 1;
        }
    if (!on_path("Xvfb")) {
        std::printf("latency: Xvfb is not installed; nothing measured\n");
        return 0;
    }
    std::map<std::string, std::vector<RunResult>> all;
    int status = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& g : games) {
            const double load = load_average();
            RunResult r = run_once(g, presses, 1234u + unsigned(round));
            std::printf("latency: %s, round %d (load average %.2f before)\n", g.c_str(), round + 1, load);
            if (!r.ok) {
                std::printf("  not measured: %s\n", r.why.c_str());
                status = 1;
                continue;
            }
            if (r.status != 0) std::printf("  the game ended with status %d\n", r.status);
            std::printf("  title without keys: processor %.2f %% of a core, %.0f wake-ups a second\n",
                        r.idle_title.cpu_pct, r.idle_title.wakes);
            std::printf("  play without keys: processor %.2f %% of a core, %.0f wake-ups a second\n",
                        r.idle_play.cpu_pct, r.idle_play.wakes);
            print_case(kTitle.name, r.title);
            print_case(kPlay.name, r.play);
            std::fflush(stdout);
            all[g].push_back(r);
        }
    }
    if (rounds > 1) {
        std::printf("latency: summary, min / median / max over %d rounds\n", rounds);
        for (const std::string& g : games) {
            const auto& runs = all[g];
            if (runs.empty()) continue;
            std::printf("  %s\n", g.c_str());
            auto line = [&](const char* what, auto get) {
                std::vector<double> v;
                for (const RunResult& r : runs)
                    if (get(r) >= 0) v.push_back(get(r));
                if (v.empty()) {
                    std::printf("    %-34s (no notes)\n", what);
                    return;
                }
                const Spread s = spread(v);
                std::printf("    %-34s %7.2f / %7.2f / %7.2f\n", what, s.min, s.median, s.max);
            };
            line("title Enter median ms", [](const RunResult& r) { return r.title.total.median; });
            line("title Enter 95th ms", [](const RunResult& r) { return r.title.total.p95; });
            line("title Enter max ms", [](const RunResult& r) { return r.title.total.max; });
            line("title host's share median ms", [](const RunResult& r) { return r.title.host.n ? r.title.host.median : -1; });
            line("play P median ms", [](const RunResult& r) { return r.play.total.median; });
            line("play P 95th ms", [](const RunResult& r) { return r.play.total.p95; });
            line("play P max ms", [](const RunResult& r) { return r.play.total.max; });
            line("play host's share median ms", [](const RunResult& r) { return r.play.host.n ? r.play.host.median : -1; });
            line("play program median ms", [](const RunResult& r) { return r.play.program.n ? r.play.program.median : -1; });
            line("title without keys CPU %", [](const RunResult& r) { return r.idle_title.cpu_pct; });
            line("title without keys wake-ups/s", [](const RunResult& r) { return r.idle_title.wakes; });
            line("play without keys CPU %", [](const RunResult& r) { return r.idle_play.cpu_pct; });
            line("play without keys wake-ups/s", [](const RunResult& r) { return r.idle_play.wakes; });
            line("title presses CPU %", [](const RunResult& r) { return r.title.usage.cpu_pct; });
            line("title presses wake-ups/s", [](const RunResult& r) { return r.title.usage.wakes; });
            line("play presses CPU %", [](const RunResult& r) { return r.play.usage.cpu_pct; });
            line("play presses wake-ups/s", [](const RunResult& r) { return r.play.usage.wakes; });
        }
    }
    return status;
}

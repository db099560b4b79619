// Whole-program measurement of the window host: the real game binary, run
// as a player runs it, for 30 seconds of play
//  - under SDL's dummy video and audio drivers;
//  - under a virtual X server (Xvfb, started here) with the renderer the
//    game chooses by itself, and with SDL's software renderer asked for;
// reporting the processor time the process used (user + system over wall
// time), its peak memory, the most threads it had and how often its threads
// went to sleep and woke (voluntary context switches a second; on a virtual
// machine each costs tens of microseconds).  Under the X server
// it also measures the time from starting the process to the logo's first
// pixels on the screen.
//   bench_window [SECONDS] [RUNS]
// KESTRION_BENCH_GAME_DIR names another build's game directory to measure.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "game_copy.h"
#include "x_server.h"

#ifdef KESTRION_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double cpu_pct = 0;
    double peak_mb = 0;
    int threads = 0;
    double wakes = 0;  // voluntary context switches a second, all threads
    double logo_ms = -1;
    int status = -1;
};

int threads_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

#ifdef KESTRION_HAVE_X11
// True when the screen shows lit pixels: the window opens black, so the
// first lit pixels are the logo fading in.  Nine one-pixel rows across the
// screen are looked at (the logo's rings cross them all), which keeps each
// look short: a whole-screen read would hold up the X server, and with it
// the game's own drawing.
bool screen_lit(Display* d) {
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    for (int i = 1; i <= 9; ++i) {
        XImage* img = XGetImage(d, root, 0, a.height * i / 10, unsigned(a.width), 1, AllPlanes, ZPixmap);
        if (!img) return false;
        bool lit = false;
        for (int x = 0; x < a.width && !lit; ++x) lit = (XGetPixel(img, x, 0) & 0xFFFFFF) != 0;
        XDestroyImage(img);
        if (lit) return true;
    }
    return false;
}
#endif

// Runs the game for `seconds` of play with `env` added, in a fresh copy of
// the game directory.
std::string game_dir() {
    const char* other = std::getenv("KESTRION_BENCH_GAME_DIR");
    return other && *other ? other : KESTRION_GAME_DIR;
}

Run run_game(const std::vector<std::string>& env, double seconds, bool watch_logo, const char* display) {
    Run r;
    const std::string dir = game_copy(game_dir());
    const std::string binary = game_dir() + "/kestrion";
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", seconds);
#ifdef KESTRION_HAVE_X11
    Display* x = watch_logo && display ? XOpenDisplay(display) : nullptr;
#else
    (void)display;
    watch_logo = false;
#endif
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl(binary.c_str(), "kestrion", "--seconds", secs, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    rusage u{};
    Clock::time_point next_thread_look = t0;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &u);
        if (done == pid) break;
        const Clock::time_point now = Clock::now();
        if (now >= next_thread_look) {
            r.threads = std::max(r.threads, threads_of(pid));
            next_thread_look = now + std::chrono::milliseconds(250);
        }
#ifdef KESTRION_HAVE_X11
        // Watched closely for the first five seconds, then left alone.
        if (x && r.logo_ms < 0 && now - t0 < std::chrono::seconds(5)) {
            if (screen_lit(x)) r.logo_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
#ifdef KESTRION_HAVE_X11
    if (x) XCloseDisplay(x);
#endif
    const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                       double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.cpu_pct = wall > 0 ? 100.0 * cpu / wall : 0;
    r.peak_mb = double(u.ru_maxrss) / 1024.0;
    r.wakes = wall > 0 ? double(u.ru_nvcsw) / wall : 0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

void report(const char* what, const std::vector<Run>& runs, bool logo) {
    std::vector<double> cpu, mem, thr, lg, wk;
    for (const Run& r : runs) {
        if (r.status != 0) std::printf("window: %s: a run ended with status %d\n", what, r.status);
        cpu.push_back(r.cpu_pct);
        mem.push_back(r.peak_mb);
        thr.push_back(r.threads);
        wk.push_back(r.wakes);
        if (r.logo_ms >= 0) lg.push_back(r.logo_ms);
    }
    const Spread c = spread(cpu), m = spread(mem), t = spread(thr), w = spread(wk);
    std::printf("window: %s: processor %.2f / %.2f / %.2f %% of a core, peak memory %.1f / %.1f / %.1f MB, "
                "threads %.0f / %.0f / %.0f (min / median / max of %zu runs)\n",
                what, c.min, c.median, c.max, m.min, m.median, m.max, t.min, t.median, t.max, runs.size());
    std::printf("window: %s: wake-ups %.0f / %.0f / %.0f a second\n", what, w.min, w.median, w.max);
    if (logo) {
        if (lg.empty()) {
            std::printf("window: %s: the logo was never seen\n", what);
        } else {
            const Spread l = spread(lg);
            std::printf("window: %s: start to logo %.0f / %.0f / %.0f ms\n", what, l.min, l.median, l.max);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 30.0;
    const int runs = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 1;
    const std::string binary = game_dir() + "/kestrion";
    if (access(binary.c_str(), X_OK) != 0) {
        std::printf("window: no game binary at %s\n", binary.c_str());
        return 1;
    }

    std::vector<Run> dummy;
    for (int i = 0; i < runs; ++i)
        dummy.push_back(run_game({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, seconds, false, nullptr));
    report("dummy drivers", dummy, false);

    if (!on_path("Xvfb")) {
        std::printf("window: Xvfb is not installed; the X server figures are left out\n");
        return 0;
    }
    std::string display;
    const pid_t xvfb = start_xvfb(display);
    if (!xvfb) {
        std::printf("window: no virtual X server started\n");
        return 0;
    }
    const std::string disp = "DISPLAY=" + display;
    std::vector<Run> chosen, software;
    for (int i = 0; i < runs; ++i) {
        chosen.push_back(run_game({disp, "SDL_AUDIODRIVER=dummy"}, seconds, true, display.c_str()));
        software.push_back(run_game({disp, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"}, seconds, true,
                                    display.c_str()));
    }
    report("Xvfb, the renderer the game chooses", chosen, true);
    report("Xvfb, SDL's software renderer", software, true);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 0;
}

// The SDL host.  The machine runs on the program's thread and calls `sync` at
// every PC call; the host holds it to the wall clock, letting it run a few
// milliseconds ahead and then sleeping until the wall clock has caught up, so
// that it wakes a couple of hundred times a second rather than at every
// device event.  It looks for the window's events a hundred times a second
// at most (frames come 36 times a second), reads them when the display has
// sent some (sdl_events.cpp), turns them into scan codes, mouse and stick
// input, and shows a new frame when the screen has changed, no more
// often than the display refreshes.  Frames are shown without waiting for
// vertical sync, so that showing one never holds the program up for the
// display.  How a frame is drawn into the window lives in sdl_video.cpp, the
// sound device in sdl_audio.cpp.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/common/keyboard.h"
#include "host/common/wav.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_video.h"
#include "host/sdl/sdl_mouse.h"
#include "host/sdl/sdl_pad.h"
#include "host/sdl/sdl_window.h"
#include "host/common/journal.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The machine may run this far ahead of the wall clock before the host
// sleeps; it then sleeps until the wall clock has caught up with it.  The
// program cannot tell (its time is the machine's), and a sleep every few
// milliseconds costs far less than one at every device event.
const uint64_t kAheadSlack = pc::ms_to_clocks(4);
// The machine may fall this far behind the wall clock before it is made to
// catch up.
const uint64_t kBehindSlack = pc::ms_to_clocks(20);
// A program that does not wait for this long gets a frame shown anyway.
constexpr auto kBusyPresentPeriod = std::chrono::milliseconds(100);
// Longest single sleep, so that input and frames keep flowing while the
// machine waits.
constexpr auto kLongestSleep = std::chrono::milliseconds(10);

// SDL's scancodes are USB keyboard usages, which the PC keyboard model takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_0 == 39 && SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231,
              "SDL scancodes follow the USB usages");

int64_t micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

}  // namespace

struct SdlHost::Impl {
    Options options;
    SDL_Window* window = nullptr;
    Screen screen;
    pc::Picture picture;
    pc::Picture shown;  // the picture in the window now
    bool force_present = true;
    bool fullscreen = false;
    bool audio = false;
    bool audio_file = false;

    // Wall clock against machine clock.
    bool anchored = false;
    Clock::time_point wall_base;
    uint64_t clock_base = 0;
    uint64_t last_clock = 0;
    uint64_t last_wall_check = 0;

    EventWatch events;
    uint64_t shown_generation = UINT64_MAX;
    Clock::time_point last_look;     // last picture taken from the machine
    Clock::duration present_period = std::chrono::microseconds(16667);
    uint64_t end_clock = UINT64_MAX;
    bool close_sent = false;

    PcKeyboard keyboard;

    SdlHost::Stats stats;

    SdlMouse mouse;

    SdlPad pad;

    WindowKeys window_keys;
    Fullscreen fullscreen_switch;
    JournalHost* journal = nullptr;
    bool paused = false;  // --pause-inactive and the window lacks focus

    uint64_t wall_clock(Clock::time_point now) const {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - wall_base).count();
        return clock_base + static_cast<uint64_t>(static_cast<unsigned __int128>(ns < 0 ? 0 : ns) * pc::kPitHz /
                                                  1000000000u);
    }
    Clock::time_point wall_of(uint64_t clock) const {
        const uint64_t d = clock > clock_base ? clock - clock_base : 0;
        return wall_base + std::chrono::nanoseconds(
                               static_cast<int64_t>(static_cast<unsigned __int128>(d) * 1000000000u / pc::kPitHz));
    }

    void send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) pc::inbox().key_byte(b);
    }

    void release_all_keys() {
        send(keyboard.release_all());
        mouse.release_buttons();
    }

    void on_key(const SDL_KeyboardEvent& e) {
        if (e.type == SDL_KEYDOWN) {
            if (window_key(e)) return;
            if (e.repeat) return;  // the PC keyboard makes its own repeats
            send(keyboard.down(e.keysym.scancode, e.keysym.sym, micros(Clock::now())));
        } else {
            if (window_key(e)) return;
            send(keyboard.up(e.keysym.scancode));
        }
    }

    // F11, Alt+Enter and F12 are the window's, never the PC's.
    bool window_key(const SDL_KeyboardEvent& e) {
        bool swallow = false;
        switch (window_keys.on_key(e, swallow)) {
        case WindowKeys::ToggleFullscreen: toggle_fullscreen(); break;
        case WindowKeys::Screenshot: {
            const std::string name = take_screenshot();
            if (!name.empty() && journal) journal->note_shot(name);
            break;
        }
        case WindowKeys::None: break;
        }
        return swallow;
    }

    // --pause-inactive: while the window lacks focus the machine stands
    // still inside this call and the sound device pauses; the wall clock is
    // anchored again afterwards, so the program never sees the gap.
    void stand_still() {
        audio_device_pause(true);
        while (paused && !close_sent && !JournalHost::signal_pending()) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 100)) {
                on_event(e);
                if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) break;
            }
            present(Clock::now());
        }
        paused = false;
        audio_device_pause(false);
        wall_base = Clock::now();
        clock_base = last_clock;
    }

    void toggle_fullscreen() {
        fullscreen_switch.toggle(window);
        fullscreen = fullscreen_switch.on();
        redraw();  // into the new size
    }

    // The window changed: the next frame is drawn whole, bars and all.
    void redraw() {
        events.sent();
        shown_generation = UINT64_MAX;
        force_present = true;
        screen.invalidate();
    }

    void on_event(const SDL_Event& e) {
        if (mouse.on_event(e)) return;
        if (pad.on_event(e)) return;
        switch (e.type) {
        case SDL_QUIT:
            pc::inbox().request_close();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) pc::inbox().request_close();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                release_all_keys();
                if (options.pause_inactive) paused = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) paused = false;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            on_key(e.key);
            break;
        default:
            break;
        }
    }

    // Reads the waiting events.  True when one of them was input.
    bool pump() {
        // One read of the display, then what it brought (SDL_PollEvent would
        // read the display again for every event).  Events that handling
        // one adds (a window made fullscreen) are taken in the same loop.
        bool input = false;
        SDL_PumpEvents();
        SDL_Event batch[16];
        int n = 0;
        while ((n = SDL_PeepEvents(batch, 16, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
            for (int i = 0; i < n; ++i) on_event(batch[i]);
            input = true;
        }
        return input;
    }

    void present(Clock::time_point now) {
        if (screen.flip_pending()) {
            const Clock::time_point t0 = Clock::now();
            screen.flip();
            account(t0);
            return;
        }
        // One look at the picture a display refresh at most, as a monitor
        // scans it: a frame finished just after a look waits for the next,
        // as it would for the next refresh.
        const uint64_t generation = pc::screen_generation();
        if (generation == shown_generation || now - last_look < present_period) return;
        shown_generation = generation;
        last_look = now;
        const Clock::time_point t0 = Clock::now();
        pc::Rect changed;
        const bool fresh = pc::render_update(picture, changed);
        stats.render_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // In the 16-colour mode the machine names the rectangle that changed.
        // In the others a mapped video window counts as changed at every
        // call, so the whole picture is compared with the one shown, and
        // only the rectangle that differs goes up.
        const bool whole = changed.w == picture.width && changed.h == picture.height;
        const bool comparable = picture.width == shown.width && picture.height == shown.height;
        if (force_present || screen.invalid() || (fresh && whole && !comparable)) {
            force_present = false;
            upload(pc::Rect{0, 0, picture.width, picture.height});
            shown = picture;
        } else if (fresh && !whole) {
            upload(changed);
            // `shown` is what a whole picture is compared with; after a part
            // alone went up it no longer matches the window.
            shown.width = 0;
        } else if (fresh) {
            const pc::Rect differs = difference(picture, shown);
            if (differs.w > 0) {
                upload(differs);
                for (int y = differs.y; y < differs.y + differs.h; ++y)
                    std::memcpy(&shown.rgb[size_t(y) * size_t(shown.width) + size_t(differs.x)],
                                &picture.rgb[size_t(y) * size_t(picture.width) + size_t(differs.x)],
                                size_t(differs.w) * sizeof(uint32_t));
            } else {
                ++stats.unchanged;
            }
        } else {
            ++stats.unchanged;
        }
        ++stats.presents;
        account(t0);
    }

    void upload(pc::Rect part) {
        if (picture.width <= 0 || picture.height <= 0 || part.w <= 0 || part.h <= 0) return;
        ++stats.uploads;
        screen.upload(picture, part);
    }

    // The smallest rectangle outside which two pictures of one size agree
    // (empty when they agree everywhere).
    static pc::Rect difference(const pc::Picture& a, const pc::Picture& b) {
        const int w = a.width, h = a.height;
        const size_t row_bytes = size_t(w) * sizeof(uint32_t);
        int top = -1, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y) {
            const uint32_t* pa = &a.rgb[size_t(y) * size_t(w)];
            const uint32_t* pb = &b.rgb[size_t(y) * size_t(w)];
            if (std::memcmp(pa, pb, row_bytes) == 0) continue;
            if (top < 0) top = y;
            bottom = y;
            int x = 0;
            while (x < left && pa[x] == pb[x]) ++x;
            left = std::min(left, x);
            int r = w - 1;
            while (r > right && pa[r] == pb[r]) --r;
            right = std::max(right, r);
        }
        if (top < 0) return pc::Rect{};
        return pc::Rect{left, top, right - left + 1, bottom - top + 1};
    }

    void account(Clock::time_point t0) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        stats.total_ms += ms;
        stats.max_ms = std::max(stats.max_ms, ms);
    }

    // Input, key repeat, the end of a timed run and the frame.  The frame is
    // shown while the machine waits (`idle`), so that the time it takes comes
    // out of a sleep instead of the program's time; a program that never
    // waits still gets a frame shown now and then.
    void service(uint64_t clock, Clock::time_point now, bool& input, bool idle) {
        const EventWatch::Look look = events.look(now);
        if (look == EventWatch::Look::Read) {
            events.read(now);
            ++stats.pumps;
            if (pump()) input = true;
            events.after_read();
            if (paused) stand_still();
        }
        if (look != EventWatch::Look::NotYet) {
            // The pointer is captured while the program steers by the mouse.
            const bool captured = mouse.captured();
            mouse.update();
            if (mouse.captured() != captured) events.sent();
        }
        send(keyboard.repeat(micros(now)));
        if (!close_sent && clock >= end_clock) {
            close_sent = true;
            pc::inbox().request_close();
            input = true;  // the program has to hear of it now
        }
        if (idle || now - last_look >= kBusyPresentPeriod) present(now);
    }

    // Sleeps until the wall clock reaches machine time `target`, keeping
    // input and frames going.  With `wake_on_input`, returns at the first
    // input event.
    void wait_until(uint64_t target, bool wake_on_input) {
        const Clock::time_point until = wall_of(target);
        for (;;) {
            Clock::time_point now = Clock::now();
            bool input = false;
            service(std::max(last_clock, wall_clock(now)), now, input, true);
            if (input && wake_on_input) return;
            now = Clock::now();
            if (now >= until) return;
            ++stats.sleeps;
            std::this_thread::sleep_until(std::min(until, now + kLongestSleep));
        }
    }
};

SdlHost::SdlHost() : impl_(new Impl) {}
SdlHost::~SdlHost() {
    finish();
    delete impl_;
}

bool SdlHost::open(const Options& options, std::string& error) {
    Impl& m = *impl_;
    m.options = options;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C in the terminal is the PC's
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SdlMouse::hints();
    // No display, or only an off-screen one that nobody asked for: the
    // caller says so ("no display") rather than running unseen.
    int init = 0;
    {
        QuietStderr quiet;  // the display libraries' own complaints
        init = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (init != 0) {
        error.clear();
        return false;
    }
    if (!display_is_real()) {
        SDL_Quit();
        error.clear();
        return false;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);  // none is fine

    const int scale = window_scale(options.scale);
    m.fullscreen = options.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m.window = SDL_CreateWindow("Kestrion", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                                flags);
    if (!m.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(m.window, 320, 240);
    set_window_icon(m.window);
    if (m.fullscreen) m.fullscreen_switch.set(m.window, true);
    m.mouse.attach(m.window);
    m.events.attach(m.window);
    m.pad.set_deadzone(options.joy_deadzone / 100.0);
    m.screen.set_fit(options.scaling_fit);
    if (!m.screen.open(m.window, options.renderer, error)) {
        error = "cannot draw into the window: " + error;
        SDL_DestroyWindow(m.window);
        m.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
    SDL_StopTextInput();          // keys are scan codes; no input method wanted

    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        m.present_period = std::chrono::microseconds(1000000 / mode.refresh_rate);
    }
    if (options.seconds > 0) {
        m.end_clock = static_cast<uint64_t>(options.seconds * static_cast<double>(pc::kPitHz) + 0.5);
    }
    {
        // Without a device the sound libraries print pages; one line here.
        audio_device_choose(options.audio_device);
        QuietStderr quiet;
        m.audio = audio_device_open();
    }
    if (!m.audio && !options.no_sound) {
        std::fprintf(stderr, "kestrion: no sound device; the game plays silently\n");
    } else if (m.audio && audio_device_chosen_missing()) {
        std::fprintf(stderr, "kestrion: no sound device called %s; playing on the default one\n",
                     options.audio_device.c_str());
    }
    if (options.verbose) {
        std::fprintf(stderr, "kestrion: display: %s\n", SDL_GetCurrentVideoDriver());
        std::fprintf(stderr, "kestrion: renderer: %s\n", m.screen.description().c_str());
        std::fprintf(stderr, "kestrion: sound: %s\n", audio_device_description().c_str());
    }
    if (!options.audio.empty()) {
        m.audio_file = audio_file_open(options.audio);
        if (!m.audio_file) std::fprintf(stderr, "kestrion: %s: cannot write the sound capture\n", options.audio.c_str());
    }
    m.last_look = Clock::now() - std::chrono::seconds(1);
    return true;
}

void SdlHost::finish() {
    Impl& m = *impl_;
    if (m.audio) {
        audio_device_close();
        m.audio = false;
    }
    if (m.audio_file) {
        if (!audio_file_close()) std::fprintf(stderr, "kestrion: cannot write the sound capture: %s\n", audio_file_error().c_str());
        m.audio_file = false;
    }
    m.pad.close();
    m.screen.close();
    if (m.window) {
        SDL_DestroyWindow(m.window);
        SDL_Quit();
    }
    m.window = nullptr;
}

uint64_t SdlHost::sync(uint64_t clock) {
    Impl& m = *impl_;
    if (!m.window) return std::max(clock, m.last_clock);  // finished: the exit handlers run on
    if (!m.anchored) {
        m.anchored = true;
        m.wall_base = Clock::now();
        m.clock_base = clock;
    }
    if (clock < m.last_clock) clock = m.last_clock;
    m.last_clock = clock;
    // Reading the wall clock at every PC call is wasted work; half a
    // millisecond of machine time between looks is plenty (the machine may
    // then be that much further ahead before it sleeps, well inside what
    // nobody can tell).
    if (clock - m.last_wall_check < pc::kPitHz / 2000 && m.last_wall_check != 0) return clock;
    m.last_wall_check = clock;
    const Clock::time_point now = Clock::now();
    const uint64_t wall = m.wall_clock(now);
    bool input = false;
    const bool ahead = clock > wall + kAheadSlack;
    if (ahead) {
        m.wait_until(clock, false);
    } else {
        m.service(clock, now, input, false);
    }
    // The machine keeps its own time while it is less than kBehindSlack
    // behind the wall clock: the small overruns of native work and of the
    // host itself are made up by the next sleep, so the program's timing is
    // what its own costs make it, as on the virtual clock.  Further behind
    // (a slow host, a long hold-up), it catches up at once.
    // (Without a sleep the wall clock has hardly moved since it was read.)
    const uint64_t wall_after = ahead ? m.wall_clock(Clock::now()) : wall;
    const uint64_t result = wall_after > clock + kBehindSlack ? wall_after : clock;
    m.last_clock = result;
    return result;
}

uint64_t SdlHost::idle_until(uint64_t deadline) {
    Impl& m = *impl_;
    if (!m.window) return std::max(deadline, m.last_clock);
    if (!m.anchored) return sync(deadline);
    // A machine with nothing planned may name a deadline far away; sleep
    // a second at most and let it ask again.
    if (deadline > m.last_clock + pc::kPitHz) deadline = m.last_clock + pc::kPitHz;
    const Clock::time_point now = Clock::now();
    const uint64_t wall = m.wall_clock(now);
    if (deadline <= wall + kAheadSlack) {
        // Within the slack the machine jumps to its deadline at once; the
        // sleep comes when it is further ahead.  Input still breaks in.
        bool input = false;
        const uint64_t reached = std::max(m.last_clock, wall);
        m.service(reached, now, input, true);
        const uint64_t result = input ? reached : std::max(deadline, m.last_clock);
        m.last_clock = result;
        return result;
    }
    m.wait_until(deadline, true);
    const uint64_t result = std::max(m.last_clock, m.wall_clock(Clock::now()));
    m.last_clock = result;
    return result;
}

SdlHost::Stats SdlHost::stats() const { return impl_->stats; }

void SdlHost::set_journal(JournalHost* journal) { impl_->journal = journal; }

void SdlHost::audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) {
    Impl& m = *impl_;
    if (m.audio) audio_device_write(samples, count, rate_hz);
    if (m.audio_file) audio_file_write(samples, count, rate_hz);
}

}  // namespace host

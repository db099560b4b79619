// The SDL host.  The machine runs on the program's thread and calls `sync` at
// every PC call; the pacer (host/common/pacer.cpp) holds it to the wall
// clock and gives the host its turn while it waits.  The host looks for the
// window's events a hundred times a second at most (frames come 36 times a
// second), reads them when the display has sent some (sdl_events.cpp), turns
// them into scan codes, mouse and stick input, and shows a new frame when the
// screen has changed, no more often than the display refreshes.  Frames are
// shown without waiting for vertical sync, so that showing one never holds
// the program up for the display.  How a frame is drawn into the window
// lives in sdl_video.cpp, the sound device in sdl_audio.cpp.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/audio.h"
#include "host/common/keyboard.h"
#include "host/common/wav.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_video.h"
#include "host/sdl/sdl_mono.h"
#include "host/sdl/sdl_mouse.h"
#include "host/sdl/sdl_pad.h"
#include "host/sdl/sdl_window.h"
#include "host/common/journal.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// SDL's scancodes are USB keyboard usages, which the PC keyboard model takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_0 == 39 && SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231,
              "SDL scancodes follow the USB usages");

// The pacer's wall time: nanoseconds of the steady clock.
int64_t nanos(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
Clock::time_point at_ns(int64_t ns) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}
int64_t micros(int64_t ns) { return ns / 1000; }

}  // namespace

struct SdlHost::Impl final : Pacer::Hooks {
    explicit Impl(Pacer& p) : pacer(p) {}

    Pacer& pacer;
    Options options;
    SDL_Window* window = nullptr;
    Screen screen;
    pc::Picture picture;
    pc::Picture shown;  // the picture in the window now
    bool force_present = true;
    bool fullscreen = false;
    bool audio = false;
    bool audio_file = false;

    EventWatch events;

    PcKeyboard keyboard;

    SdlHost::Stats stats;

    SdlMouse mouse;

    SdlPad pad;

    MonoWindow mono;  // the second monitor, once the program writes to it

    WindowKeys window_keys;
    Fullscreen fullscreen_switch;
    JournalHost* journal = nullptr;
    bool paused = false;  // --pause-inactive and the window lacks focus

    void release_all_keys() {
        pc::inbox().key_bytes(keyboard.release_all());
        mouse.release_buttons();
        pad.let_go();  // without the focus the pad's events stop coming
    }

    void on_key(const SDL_KeyboardEvent& e) {
        if (volume_key(e)) return;
        if (e.type == SDL_KEYDOWN) {
            if (window_key(e)) return;
            if (e.repeat) return;  // the PC keyboard makes its own repeats
            pc::inbox().key_bytes(keyboard.down(e.keysym.scancode, e.keysym.sym, micros(wall_ns())));
        } else {
            if (window_key(e)) return;
            pc::inbox().key_bytes(keyboard.up(e.keysym.scancode));
        }
    }

    // Ctrl+minus and Ctrl+equals (or the keypad's minus and plus) turn the
    // sound down and up by a tenth; the PC never sees those keys.
    bool volume_key(const SDL_KeyboardEvent& e) {
        const SDL_Scancode k = e.keysym.scancode;
        const bool down = k == SDL_SCANCODE_MINUS || k == SDL_SCANCODE_KP_MINUS;
        const bool up = k == SDL_SCANCODE_EQUALS || k == SDL_SCANCODE_KP_PLUS;
        if ((!down && !up) || !(e.keysym.mod & KMOD_CTRL)) return false;
        if (e.type == SDL_KEYDOWN) {
            options.volume = std::clamp(options.volume + (up ? 10 : -10), 0, 100);
            audio_device_set_volume(options.volume);
        }
        return true;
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
        while (paused && !pacer.run_ended() && !JournalHost::signal_pending()) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 100)) {
                on_event(e);
                if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) break;
            }
            present(wall_ns());
        }
        paused = false;
        audio_device_pause(false);
        pacer.reanchor();
    }

    void toggle_fullscreen() {
        fullscreen_switch.toggle(window);
        fullscreen = fullscreen_switch.on();
        screen.set_fullscreen(fullscreen);
        redraw();  // into the new size
    }

    // The window changed: the next frame is drawn whole, bars and all.
    void redraw() {
        events.sent();
        pacer.look_again();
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
            // Closing the second monitor's window closes it alone; keys
            // typed into it are the game's, so with the focus there the
            // game plays on.
            if (mono.owns(e.window)) {
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) paused = false;
                mono.on_window_event(e.window);
                break;
            }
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

    void present(int64_t now) override {
        // The second monitor has its own page, whatever the main screen does.
        mono.update(now);
        if (screen.flip_pending()) {
            const Clock::time_point t0 = Clock::now();
            screen.flip();
            account(t0);
            return;
        }
        if (!pacer.look_due(now)) return;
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

    // The pacer's hooks: the steady clock, its sleeps, the window's events
    // and the frame.
    int64_t wall_ns() override { return nanos(Clock::now()); }

    void sleep(int64_t, int64_t until) override {
        ++stats.sleeps;
        std::this_thread::sleep_until(at_ns(until));
    }

    bool take_input(int64_t now_ns) override {
        const Clock::time_point now = at_ns(now_ns);
        bool input = false;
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
        pc::inbox().key_bytes(keyboard.repeat(micros(now_ns)));
        pad.tick(micros(now_ns));
        return input;
    }
};

SdlHost::SdlHost() : impl_(std::make_unique<Impl>(*this)) {}
SdlHost::~SdlHost() { finish(); }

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
    m.pad.set_mode(options.pad == PadChoice::Stick ? PadMode::Stick : PadMode::Keys);
    m.screen.set_scaling(options.scaling);
    m.screen.set_fullscreen(m.fullscreen);
    audio_device_set_volume(options.volume);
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
        set_refresh(int64_t(1000000 / mode.refresh_rate) * 1000);
        m.mono.set_refresh(int64_t(1000000 / mode.refresh_rate) * 1000);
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
    begin(m, options.seconds);
    return true;
}

void SdlHost::finish() {
    Impl& m = *impl_;
    end();
    if (m.audio) {
        audio_device_close();
        m.audio = false;
    }
    if (m.audio_file) {
        if (!audio_file_close()) std::fprintf(stderr, "kestrion: cannot write the sound capture: %s\n", audio_file_error().c_str());
        m.audio_file = false;
    }
    m.pad.close();
    m.mono.close();
    m.screen.close();
    if (m.window) {
        SDL_DestroyWindow(m.window);
        SDL_Quit();
    }
    m.window = nullptr;
}

SdlHost::Stats SdlHost::stats() const { return impl_->stats; }

void SdlHost::set_journal(JournalHost* journal) { impl_->journal = journal; }

void SdlHost::audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) {
    Impl& m = *impl_;
    if (m.audio) audio_device_write(samples, count, rate_hz);
    if (m.audio_file) audio_file_write(samples, count, rate_hz);
}

}  // namespace host

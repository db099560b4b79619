// The browser host.  The machine calls `sync` at its PC calls; the pacer
// (host/common/pacer.cpp) lets it run a few milliseconds ahead of the wall
// clock (the page's monotonic clock) and then sleeps until the wall clock has
// caught up.  A sleep gives the page back to the browser, which runs the
// page's handlers meanwhile: they queue the input and end the sleep at once,
// and the host takes the queue straight away, as the window host reads its
// events when the display wakes it.  The game pads and the touches are looked
// at every 10 ms at most as well.  A program that is busy for long is still
// made to give the page a moment now and then.
//
// The picture goes to the canvas as soon as the program has finished it
// (when the machine first sleeps after the screen changed): only the
// rectangles that changed are converted into the RGBA buffer here in the
// module's memory and put on the canvas from there.  Sound goes into the
// same queue and resampling feed as the window host's; the page's audio
// callback takes it out (see web_audio.cpp).
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/keyboard.h"
#include "host/common/pointer.h"
#include "host/web/web_audio.h"
#include "host/web/web_pad.h"
#include "host/web/web_page.h"
#include "host/web/web_touch.h"

namespace host {

namespace {

// The page's input queue is taken this often at most, unless input ended a
// sleep; the pads are looked at then too.
constexpr int64_t kPumpEveryNs = 10'000'000;
// A program that never waits still lets the page run this often.
constexpr int64_t kYieldEveryNs = 30'000'000;

// The page's monotonic clock, in the pacer's nanoseconds.
int64_t now_ns() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

}  // namespace

struct WebHost::Impl final : Pacer::Hooks, Pointer::Platform {
    explicit Impl(Pacer& p) : pacer(p) {}

    Pacer& pacer;
    Options options;
    bool open = false;
    pc::Picture picture;
    pc::Picture shown;
    std::vector<pc::Rect> parts;  // what changed in `picture` at the last look
    std::vector<uint8_t> rgba;  // the canvas's pixels, RGBA, row after row
    int canvas_w = 0, canvas_h = 0;  // the canvas's size, once a picture went up
    uint64_t shown_generation = 0;  // the screen's generation at the last upload
    bool force_present = true;
    bool unpaced = false;  // the program is exiting: no more sleeps

    bool pumped = false;
    int64_t last_pump = 0;
    bool input_came = false;  // input ended the last sleep: it is taken at once

    PcKeyboard keyboard;

    // The mouse; the page holds the pointer through its pointer lock.
    Pointer pointer{*this};

    WebStats& stats = web_stats();

    // The page answers a request for the pointer lock later, with an event.
    bool capture(bool on) override {
        page_pointer_lock(on);
        return false;
    }

    void on_event(const PageEvent& e, int64_t now) {
        switch (e.kind) {
        case PageEvent::KeyDown:
            pc::inbox().key_bytes(keyboard.down(e.a, e.b, now / 1000));
            break;
        case PageEvent::KeyUp:
            pc::inbox().key_bytes(keyboard.up(e.a));
            break;
        case PageEvent::FocusLost:
            pc::inbox().key_bytes(keyboard.release_all());
            pointer.focus_lost();  // the page's lock goes with the focus by itself
            break;
        case PageEvent::MouseMove:
            // e.c, e.d: the picture's size on the page, in the motion's units.
            pointer.motion(e.a, e.b, e.c, e.d);
            break;
        case PageEvent::MouseButton:
            pointer.button(static_cast<unsigned>(e.a), e.b != 0);
            break;
        case PageEvent::PointerLock:
            // Lost without being let go by the host: the player pressed Esc
            // (the browser's own way out), which holds until a click.
            pointer.held(e.a != 0);
            break;
        case PageEvent::Close:
            pc::inbox().request_close();
            break;
        }
    }

    bool pump(int64_t now) {
        ++stats.pumps;
        std::vector<PageEvent> events = page_take_events();
        for (const PageEvent& e : events) on_event(e, now);
        touch_pump(pointer);
        pad_pump(now / 1000);
        // The pointer follows the program: held while it steers by the
        // mouse (unless the player let it go), free in the menus.
        pointer.follow();
        return !events.empty();
    }

    // The pacer's hooks: the page's clock, sleeps that give the page back
    // to the browser, its input queue and the canvas.
    int64_t wall_ns() override { return now_ns() - page_away_ns(); }

    bool take_input(int64_t now) override {
        bool input = false;
        if (!pumped || input_came || now - last_pump >= kPumpEveryNs) {
            input_came = false;
            pumped = true;
            last_pump = now;
            input = pump(now);
        }
        pc::inbox().key_bytes(keyboard.repeat(now / 1000));
        return input;
    }

    void present(int64_t now) override {
        if (pacer.look_due(now)) show();
    }

    // Puts what changed in the picture on the canvas (all of it after
    // `force_present`).  In the 16-colour mode the machine names the few
    // rectangles that changed; only those are converted into the RGBA
    // buffer and put on the canvas, each from the one buffer.  In the other
    // modes the one rectangle counts as changed at every look, so a whole
    // picture is compared with the one shown first.
    void show() {
        const bool fresh = pc::render_update(picture, parts);
        const int w = picture.width, h = picture.height;
        if (w <= 0 || h <= 0) return;
        const auto all_of_it = [&] {
            return parts.size() == 1 && parts[0].x == 0 && parts[0].y == 0 && parts[0].w == w && parts[0].h == h;
        };
        const bool whole = all_of_it();
        const bool resized = w != canvas_w || h != canvas_h;
        if (!(force_present || resized || (fresh && (!whole || picture.rgb != shown.rgb)))) {
            ++stats.unchanged;
            return;
        }
        if (force_present || resized || rgba.size() != size_t(w) * size_t(h) * 4) {
            parts.assign(1, pc::Rect{0, 0, w, h});
            rgba.assign(size_t(w) * size_t(h) * 4, 0);
        }
        force_present = false;
        canvas_w = w;
        canvas_h = h;
        shown_generation = pc::screen_generation();
        parts.erase(std::remove_if(parts.begin(), parts.end(), [](const pc::Rect& r) { return r.w <= 0 || r.h <= 0; }),
                    parts.end());
        if (parts.empty()) return;
        double pixels = 0;
        for (const pc::Rect& r : parts) {
            convert(r);
            pixels += double(r.w) * double(r.h);
        }
        page_put_picture(rgba.data(), w, h, parts.data(), parts.size());
        ++stats.uploads;
        stats.upload_pixels += pixels;
        // `shown` is what a whole picture is compared with; after a part
        // alone went up it is out of date, and the next whole one goes up.
        if (all_of_it())
            shown = picture;
        else
            shown.width = 0;
    }

    // The rectangle `r` of the picture into the RGBA buffer.
    void convert(const pc::Rect& r) {
        const int w = picture.width;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const uint32_t* src = picture.rgb.data() + size_t(y) * size_t(w) + size_t(r.x);
            uint8_t* dst = rgba.data() + (size_t(y) * size_t(w) + size_t(r.x)) * 4;
            for (int x = 0; x < r.w; ++x) {
                const uint32_t p = src[x];
                dst[0] = uint8_t(p >> 16);
                dst[1] = uint8_t(p >> 8);
                dst[2] = uint8_t(p);
                dst[3] = 255;
                dst += 4;
            }
        }
    }

    // The page reads the figures only while the program sleeps, so they
    // are brought up to date just before.
    void sleep(int64_t now, int64_t until) override {
        ++stats.sleeps;
        stats.clock = double(pacer.last_clock() - pacer.anchor_clock());
        stats.wall_ms = double(now - pacer.anchor_wall()) / 1e6;
        const int64_t ms = (until - now) / 1000000;
        if (page_sleep(static_cast<int>(ms < 0 ? 0 : ms))) input_came = true;
    }
};

namespace {

// The open host, for the program's exit.
WebHost* running = nullptr;
// Its state, for the page's tests.
WebHost::Impl* open_impl = nullptr;

}  // namespace

WebHost::WebHost() : impl_(std::make_unique<Impl>(*this)) {}
WebHost::~WebHost() { finish(); }

bool WebHost::open(const Options& options, std::string& error) {
    Impl& m = *impl_;
    m.options = options;
    if (!page_attach(error)) return false;
    // A finished picture goes on the canvas at once, at the machine's first
    // sleep after it changed; the browser itself composites the canvas at the
    // display's refresh, so holding the looks to the refresh as well only
    // made a picture wait up to a refresh longer (measured: the title's
    // answer to Enter 29 ms against 14-18 ms without the hold, at the same
    // processor time).
    set_refresh(0);
    set_yield_every(kYieldEveryNs);
    begin(m, options.seconds);
    m.open = true;
    running = this;
    open_impl = &m;
    return true;
}

void WebHost::stop_pacing() {
    Impl& m = *impl_;
    if (!m.open || m.unpaced) return;
    m.unpaced = true;
    end();
}

void WebHost::finish() {
    Impl& m = *impl_;
    if (!m.open) return;
    stop_pacing();
    // What the program left on the screen stays on the canvas.
    m.force_present = true;
    m.show();
    m.open = false;
    if (running == this) running = nullptr;
    if (open_impl == &m) open_impl = nullptr;
    page_finished();
}

void WebHost::audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) {
    web_audio_write(samples, count, rate_hz);
}

}  // namespace host

// For the page's tests, which compare the canvas with the program's picture:
// the width and height of the picture the host last brought up to date, where
// its pixels are (0x00RRGGBB), where a whole picture of the screen rendered
// anew now is, and 1 when the screen has not changed since the host's last
// upload (the canvas should then show just that picture).  Zeros while no
// host is open.
extern "C" EMSCRIPTEN_KEEPALIVE const int* kestrion_picture_check() {
    static int out[5];
    static pc::Picture fresh;
    out[0] = out[1] = out[2] = out[3] = out[4] = 0;
    const host::WebHost::Impl* m = host::open_impl;
    if (!m || m->picture.width <= 0) return out;
    pc::render(fresh);
    out[0] = m->picture.width;
    out[1] = m->picture.height;
    out[2] = int(reinterpret_cast<uintptr_t>(m->picture.rgb.data()));
    out[3] = int(reinterpret_cast<uintptr_t>(fresh.rgb.data()));
    out[4] = pc::screen_generation() == m->shown_generation && fresh.width == m->picture.width &&
                     fresh.height == m->picture.height
                 ? 1
                 : 0;
    return out;
}

// The program's exit, wrapped at link time.  The runtime's exit runs the
// program's exit handlers from the page's script, and a sleep there cannot
// give the page back (it would unwind the program's stack, which cannot pass
// through the script): the exit would stop half way, the settings would not
// be saved and the page would never hear of the end.  So the machine runs
// its exit handlers without the wall clock.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (host::running) host::running->stop_pacing();
    __real_exit(status);
}

// The browser host.  The machine calls `sync` at its PC calls; the host lets
// it run a few milliseconds ahead of the wall clock (the page's monotonic
// clock) and then sleeps until the wall clock has caught up.  A sleep gives
// the page back to the browser, which runs the page's handlers meanwhile:
// they queue the input, and the host takes the queue at its next look (at
// most every 10 ms), as the window host reads its events.  A program that is
// busy for long is still made to give the page a moment now and then.
//
// The picture goes to the canvas while the machine waits: only the rectangle
// that changed is converted into the RGBA buffer here in the module's memory
// and put on the canvas from there.  Sound goes into the same queue and
// resampling feed as the window host's; the page's audio callback takes it
// out (see web_audio.cpp).
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/keyboard.h"
#include "host/common/pointer.h"
#include "host/web/web_audio.h"
#include "host/web/web_page.h"

namespace host {

namespace {

const uint64_t kAheadSlack = pc::ms_to_clocks(4);
const uint64_t kBehindSlack = pc::ms_to_clocks(20);
constexpr double kPumpEveryMs = 10;
constexpr double kBusyPresentMs = 100;
constexpr double kLongestSleepMs = 10;
// A program that never waits still lets the page run this often.
constexpr double kYieldEveryMs = 30;
// One look at the picture per display refresh at most.
constexpr double kPresentPeriodMs = 1000.0 / 60;

double now_ms() { return emscripten_get_now(); }

}  // namespace

struct WebHost::Impl final : Pointer::Platform {
    Options options;
    bool open = false;
    pc::Picture picture;
    pc::Picture shown;
    std::vector<uint8_t> rgba;  // the canvas's pixels, RGBA, row after row
    bool force_present = true;

    bool anchored = false;
    double wall_base = 0;
    uint64_t clock_base = 0;
    uint64_t last_clock = 0;
    uint64_t last_wall_check = 0;

    double last_pump = -1e9;
    double last_yield = 0;
    double last_look = -1e9;
    uint64_t shown_generation = UINT64_MAX;
    uint64_t end_clock = UINT64_MAX;
    bool close_sent = false;

    PcKeyboard keyboard;

    // The mouse; the page holds the pointer through its pointer lock.
    Pointer pointer{*this};

    // The pad.
    bool pad = false;

    WebStats& stats = web_stats();

    uint64_t wall_clock(double ms) const {
        const double d = ms - wall_base;
        return clock_base + static_cast<uint64_t>((d < 0 ? 0 : d) * (static_cast<double>(pc::kPitHz) / 1000.0));
    }
    double wall_of(uint64_t clock) const {
        const uint64_t d = clock > clock_base ? clock - clock_base : 0;
        return wall_base + static_cast<double>(d) * 1000.0 / static_cast<double>(pc::kPitHz);
    }

    void send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) pc::inbox().key_byte(b);
    }

    // The page answers a request for the pointer lock later, with an event.
    bool capture(bool on) override {
        page_pointer_lock(on);
        return false;
    }

    void on_event(const PageEvent& e, double now) {
        switch (e.kind) {
        case PageEvent::KeyDown:
            send(keyboard.down(e.a, e.b, static_cast<int64_t>(now * 1000)));
            break;
        case PageEvent::KeyUp:
            send(keyboard.up(e.a));
            break;
        case PageEvent::FocusLost:
            send(keyboard.release_all());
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
        case PageEvent::Pad:
            pad = true;
            pc::inbox().joy_input(e.a / 32767.0, e.b / 32767.0, static_cast<unsigned>(e.c));
            break;
        case PageEvent::PadGone:
            if (pad) pc::inbox().joy_detach();
            pad = false;
            break;
        case PageEvent::Close:
            pc::inbox().request_close();
            break;
        }
    }

    bool pump(double now) {
        ++stats.pumps;
        std::vector<PageEvent> events = page_take_events();
        for (const PageEvent& e : events) on_event(e, now);
        // The pointer follows the program: held while it steers by the
        // mouse (unless the player let it go), free in the menus.
        pointer.follow();
        return !events.empty();
    }

    void present(double now) {
        const uint64_t generation = pc::screen_generation();
        if (generation == shown_generation || now - last_look < kPresentPeriodMs) return;
        shown_generation = generation;
        last_look = now;
        pc::Rect changed;
        const bool fresh = pc::render_update(picture, changed);
        const int w = picture.width, h = picture.height;
        if (w <= 0 || h <= 0) return;
        const bool whole = changed.w == w && changed.h == h;
        const bool resized = w != shown.width || h != shown.height;
        if (!(force_present || resized || (fresh && (!whole || picture.rgb != shown.rgb)))) {
            ++stats.unchanged;
            return;
        }
        if (force_present || resized || rgba.size() != size_t(w) * size_t(h) * 4) {
            changed = pc::Rect{0, 0, w, h};
            rgba.assign(size_t(w) * size_t(h) * 4, 0);
        }
        force_present = false;
        if (changed.w <= 0 || changed.h <= 0) return;
        for (int y = changed.y; y < changed.y + changed.h; ++y) {
            const uint32_t* src = picture.rgb.data() + size_t(y) * size_t(w) + size_t(changed.x);
            uint8_t* dst = rgba.data() + (size_t(y) * size_t(w) + size_t(changed.x)) * 4;
            for (int x = 0; x < changed.w; ++x) {
                const uint32_t p = src[x];
                dst[0] = uint8_t(p >> 16);
                dst[1] = uint8_t(p >> 8);
                dst[2] = uint8_t(p);
                dst[3] = 255;
                dst += 4;
            }
        }
        page_put_picture(rgba.data(), w, h, changed);
        ++stats.uploads;
        stats.upload_pixels += double(changed.w) * double(changed.h);
        // `shown` is what a whole picture is compared with; after a part
        // alone went up it is out of date, and the next whole one goes up.
        if (whole)
            shown = picture;
        else
            shown.width = 0;
    }

    void service(uint64_t clock, double now, bool& input, bool idle) {
        if (now - last_pump >= kPumpEveryMs) {
            last_pump = now;
            if (pump(now)) input = true;
        }
        send(keyboard.repeat(static_cast<int64_t>(now * 1000)));
        if (!close_sent && clock >= end_clock) {
            close_sent = true;
            pc::inbox().request_close();
            input = true;
        }
        if (idle || now - last_look >= kBusyPresentMs) present(now);
    }

    void sleep(double ms) {
        ++stats.sleeps;
        emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms));
        last_yield = now_ms();
    }

    void wait_until(uint64_t target, bool wake_on_input) {
        const double until = wall_of(target);
        for (;;) {
            double now = now_ms();
            bool input = false;
            service(std::max(last_clock, wall_clock(now)), now, input, true);
            if (input && wake_on_input) return;
            now = now_ms();
            if (now >= until) return;
            sleep(std::min(until - now, kLongestSleepMs));
        }
    }

    void publish() {
        stats.clock = double(last_clock - clock_base);
        stats.wall_ms = now_ms() - wall_base;
    }
};

WebHost::WebHost() : impl_(new Impl) {}
WebHost::~WebHost() {
    finish();
    delete impl_;
}

bool WebHost::open(const Options& options, std::string& error) {
    Impl& m = *impl_;
    m.options = options;
    if (!page_attach(error)) return false;
    if (options.seconds > 0) {
        m.end_clock = static_cast<uint64_t>(options.seconds * static_cast<double>(pc::kPitHz) + 0.5);
    }
    m.open = true;
    return true;
}

void WebHost::finish() {
    Impl& m = *impl_;
    if (!m.open) return;
    m.open = false;
    page_finished();
}

uint64_t WebHost::sync(uint64_t clock) {
    Impl& m = *impl_;
    if (!m.open) return std::max(clock, m.last_clock);
    if (!m.anchored) {
        m.anchored = true;
        m.wall_base = now_ms();
        m.last_yield = m.wall_base;
        m.clock_base = clock;
    }
    if (clock < m.last_clock) clock = m.last_clock;
    m.last_clock = clock;
    if (clock - m.last_wall_check < pc::kPitHz / 10000 && m.last_wall_check != 0) return clock;
    m.last_wall_check = clock;
    const double now = now_ms();
    const uint64_t wall = m.wall_clock(now);
    bool input = false;
    if (clock > wall + kAheadSlack) {
        m.wait_until(clock, false);
    } else {
        m.service(clock, now, input, false);
        if (now - m.last_yield >= kYieldEveryMs) m.sleep(0);
    }
    const uint64_t wall_after = m.wall_clock(now_ms());
    const uint64_t result = wall_after > clock + kBehindSlack ? wall_after : clock;
    m.last_clock = result;
    m.publish();
    return result;
}

uint64_t WebHost::idle_until(uint64_t deadline) {
    Impl& m = *impl_;
    if (!m.open) return std::max(deadline, m.last_clock);
    if (!m.anchored) return sync(deadline);
    if (deadline > m.last_clock + pc::kPitHz) deadline = m.last_clock + pc::kPitHz;
    const double now = now_ms();
    const uint64_t wall = m.wall_clock(now);
    uint64_t result;
    if (deadline <= wall + kAheadSlack) {
        bool input = false;
        const uint64_t reached = std::max(m.last_clock, wall);
        m.service(reached, now, input, true);
        result = input ? reached : std::max(deadline, m.last_clock);
    } else {
        m.wait_until(deadline, true);
        result = std::max(m.last_clock, m.wall_clock(now_ms()));
    }
    m.last_clock = result;
    m.publish();
    return result;
}

void WebHost::audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) {
    web_audio_write(samples, count, rate_hz);
}

}  // namespace host

// The browser host's side of a touch screen (see web_touch.h).
#include "host/web/web_touch.h"

#include <emscripten.h>

#include "host/common/controls.h"
#include "pc/machine.h"

namespace host {

namespace {

// Copies up to `max` queued taps, four ints each (x, y and the picture's
// width and height, in the page's pixels), to `out`; the answer is how many.
EM_JS(int, js_touch_taps, (int* out, int max), {
    return typeof kestrionTouch !== "undefined" ? kestrionTouch.takeTaps(out, max) : 0;
});

EM_JS(void, js_touch_role, (int role), {
    if (typeof kestrionTouch !== "undefined") kestrionTouch.role(role);
});

EM_JS(double, js_away_ms, (), { return typeof kestrionTouch !== "undefined" ? kestrionTouch.awayMs() : 0; });

int told_role = -1;

// What the page's controls are for now: 0 a menu, 1 play, 2 text, 3 a name
// asked for (the page then brings up the phone's keyboard).
int role_shown() {
    switch (scene_shown()) {
    case Scene::Play: return 1;
    case Scene::Name: return 3;
    case Scene::Menu: break;
    }
    // The game's screen without its keyboard handler is the pause, which
    // keeps the game's controls (its pause control goes on); the help and
    // the calibration are text.
    const int mode = pc::video_mode();
    return mode == 0x12 ? 1 : mode == 0x13 ? 0 : 2;
}

}  // namespace

void touch_pump(Pointer& pointer) {
    constexpr int kBatch = 16;
    int raw[kBatch * 4];
    const uint64_t now = pc::clock();
    for (;;) {
        const int n = js_touch_taps(raw, kBatch);
        for (int i = 0; i < n; ++i) pointer.tap(raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3], now);
        if (n < kBatch) break;
    }
    pointer.taps_due(now);
    const int role = role_shown();
    if (role != told_role) {
        told_role = role;
        js_touch_role(role);
    }
}

int64_t page_away_ns() { return static_cast<int64_t>(js_away_ms() * 1e6); }

}  // namespace host

// The calls between the browser host and the page's script (web/kestrion.js),
// which keeps its state in the page object `kestrionPage`.
#include "host/web/web_page.h"

#include <emscripten.h>

namespace host {

namespace {

WebStats stats;

EM_JS(int, js_page_attach, (), {
    return (typeof kestrionPage !== "undefined" && kestrionPage.attach()) ? 1 : 0;
});

// Copies up to `max` queued events, five ints each, to `out`; the answer is
// how many.
EM_JS(int, js_page_events, (int* out, int max), { return kestrionPage.takeEvents(out, max); });

// `parts` holds `count` rectangles, four ints each (x, y, w, h).
EM_JS(void, js_page_put, (const uint8_t* rgba, int w, int h, const int* parts, int count),
      { kestrionPage.putPicture(rgba, w, h, parts, count); });

// Sleeps `ms` milliseconds, or less when input comes (the answer is then 1).
// The import is named as the runtime names the ones that may sleep; the
// program is woken through the runtime's guard of callbacks, which ends it
// quietly when it exits after waking, as the runtime's own sleep does.
#define KESTRION_JS(...) #__VA_ARGS__
_EM_JS(int, js_page_sleep, __asyncjs__js_page_sleep, (int ms), KESTRION_JS({
    return Asyncify.handleSleep(function(wakeUp) {
        kestrionPage.sleep(ms).then(function(input) { callUserCallback(function() { wakeUp(input); }); });
    });
}));
#undef KESTRION_JS

EM_JS(void, js_page_lock, (int on), { kestrionPage.pointerLock(on != 0); });

EM_JS(void, js_page_finished, (), { kestrionPage.finished(); });

}  // namespace

WebStats& web_stats() { return stats; }

bool page_attach(std::string& error) {
    if (js_page_attach()) return true;
    error = "the page has no canvas for the game";
    return false;
}

std::vector<PageEvent> page_take_events() {
    std::vector<PageEvent> events;
    constexpr int kBatch = 64;
    int raw[kBatch * 5];
    for (;;) {
        const int n = js_page_events(raw, kBatch);
        for (int i = 0; i < n; ++i) {
            const int* r = raw + i * 5;
            PageEvent e;
            e.kind = r[0];
            e.a = r[1];
            e.b = r[2];
            e.c = r[3];
            e.d = r[4];
            events.push_back(e);
        }
        if (n < kBatch) break;
    }
    return events;
}

static_assert(sizeof(pc::Rect) == 4 * sizeof(int), "a rectangle is four ints to the page");

void page_put_picture(const uint8_t* rgba, int w, int h, const pc::Rect* parts, size_t count) {
    js_page_put(rgba, w, h, reinterpret_cast<const int*>(parts), int(count));
}

bool page_sleep(int ms) { return js_page_sleep(ms) != 0; }

void page_pointer_lock(bool on) { js_page_lock(on ? 1 : 0); }

void page_finished() { js_page_finished(); }

}  // namespace host

// The figures, for the page's tests: the doubles of WebStats, in order.
extern "C" EMSCRIPTEN_KEEPALIVE const double* kestrion_stats() {
    return &host::stats.clock;
}

// The page's pad through the shared mapping (see web_pad.h).
#include "host/web/web_pad.h"

#include <emscripten.h>

#include "host/common/controls.h"

namespace host {

namespace {

// Copies up to `max` queued changes, three ints each, to `out`; the answer
// is how many.  A change is [kind, which, value]: 1 a pad came (value: 1 for
// the stick mapping, 0 for keys), 2 it went, 3 a button (which: PadButton,
// value: 1 down), 4 an axis (which: PadAxis, value: -10000 .. 10000).
EM_JS(int, js_pad_take, (int* out, int max), {
    return typeof kestrionPad !== "undefined" ? kestrionPad.take(out, max) : 0;
});

enum Change { kCame = 1, kWent, kButton, kAxis };

PadControls controls;

void apply(const int* c) {
    switch (c[0]) {
    case kCame:
        controls.detach();
        controls.set_mode(c[2] ? PadMode::Stick : PadMode::Keys);
        controls.attach();
        break;
    case kWent: controls.detach(); break;
    case kButton:
        if (c[1] >= 0 && c[1] < kPadButtons) controls.button(PadButton(c[1]), c[2] != 0);
        break;
    case kAxis:
        if (c[1] >= 0 && c[1] < kPadAxes) controls.axis(PadAxis(c[1]), c[2] / 10000.0);
        break;
    default: break;
    }
}

}  // namespace

void pad_pump(int64_t now_us) {
    constexpr int kBatch = 32;
    int raw[kBatch * 3];
    for (;;) {
        const int n = js_pad_take(raw, kBatch);
        for (int i = 0; i < n; ++i) apply(raw + i * 3);
        if (n < kBatch) break;
    }
    controls.tick(now_us);
}

}  // namespace host

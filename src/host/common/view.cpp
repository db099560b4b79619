// Where the PC's picture goes in a window.
#include "host/common/view.h"

#include <algorithm>

namespace host {

pc::Rect screen_view(int width, int height, bool fit) {
    if (width <= 0 || height <= 0) return pc::Rect{};
    int w = 0, h = 0;
    const int k = std::min(width / 640, height / 480);
    if (!fit && k >= 1) {
        w = 640 * k;
        h = 480 * k;
    } else {
        // The largest 4:3 area; a width that is a multiple of 4 keeps the
        // two sides exactly 4:3.
        w = std::min(width, height * 4 / 3) / 4 * 4;
        h = w * 3 / 4;
        if (w <= 0) {
            w = width;
            h = height;
        }
    }
    return pc::Rect{(width - w) / 2, (height - h) / 2, w, h};
}

int largest_scale(int width, int height) { return std::max(1, std::min(width / 640, height / 480)); }

}  // namespace host

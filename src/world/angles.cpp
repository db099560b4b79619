// The angle tables, built at start-up.

#include "world/angles.h"

#include <cmath>

int16_t cos40[40];
int16_t sin40[40];
int8_t direction_table[25 * 25];

void trig_tables_build() {
    for (int i = 0; i < 40; ++i) {
        double angle = static_cast<double>(i) / 40.0 * M_PI * 2.0;
        cos40[i] = static_cast<int16_t>(static_cast<int>(std::cos(angle) * 32.0));
        sin40[i] = static_cast<int16_t>(static_cast<int>(std::sin(angle) * 32.0));
    }
}

// The expression rounds atan2 to the nearest of 80 directions, clockwise on
// the screen from +x.
void direction_table_build() {
    for (int dx = -12; dx <= 12; ++dx) {
        for (int dy = -12; dy <= 12; ++dy) {
            int value = 0;
            if (dx != 0 || dy != 0) {
                double a = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) +
                            3.0 * M_PI / 2.0 + (2.0 * M_PI + M_PI / 2.0 + M_PI / 80.0)) *
                               80.0 / (2.0 * M_PI) +
                           80.0;
                value = static_cast<int>(a) % 80;
            }
            direction_table[(dx + 12) * 25 + (dy + 12)] = static_cast<int8_t>(value);
        }
    }
}

void direction_to(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t* out) {
    if (out == nullptr) return;
    int16_t dx = static_cast<int16_t>(x1 - x0);
    int16_t dy = static_cast<int16_t>(y1 - y0);
    // Halve both together until they fit the table; -1 stays -1.
    while (dx + 12 < 0 || dx + 12 > 24 || dy + 12 < 0 || dy + 12 > 24) {
        dx = static_cast<int16_t>(dx >> 1);
        dy = static_cast<int16_t>(dy >> 1);
    }
    *out = direction_table[(dx + 12) * 25 + (dy + 12)];
}

// The wrap-around playfield.

#include "world/units.h"

int16_t wrap_flag = 0;

// Shifts by one span at most, so a move must stay shorter than that: 383 becomes 20095.
void wrap_x(int16_t* x) {
    if (*x < WORLD_X_MIN) {
        *x = static_cast<int16_t>(*x + WORLD_X_SPAN);
        wrap_flag = 1;
    } else if (*x >= WORLD_X_END) {
        *x = static_cast<int16_t>(*x - WORLD_X_SPAN);
        wrap_flag = 1;
    }
}

// Works the same way vertically: 14976, just past the field, becomes 384.
void wrap_y(int16_t* y) {
    if (*y < WORLD_Y_MIN) {
        *y = static_cast<int16_t>(*y + WORLD_Y_SPAN);
        wrap_flag = 1;
    } else if (*y >= WORLD_Y_END) {
        *y = static_cast<int16_t>(*y - WORLD_Y_SPAN);
        wrap_flag = 1;
    }
}

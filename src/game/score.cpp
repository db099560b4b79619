// Points, extra ships, the wave-end sequence and the status display.
#include "game/score.h"

#include <cstdio>
#include <cstring>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

int32_t bonus;

namespace {

// The screen centre in world units: where the fortress falls apart.
constexpr int16_t kCentreX = 10240;
constexpr int16_t kCentreY = 7680;
constexpr int kAdvance = 10;  // the stroke font's character advance

}  // namespace

void score_add(int32_t points) {
    score = static_cast<int32_t>(static_cast<uint32_t>(score) + static_cast<uint32_t>(points));
    status_redraw = 1;
    // One ship per award: a second threshold crossed waits for the next one.
    if (score >= next_extra_ship) {
        ships = static_cast<int16_t>(ships + 1);
        next_extra_ship = static_cast<int32_t>(static_cast<uint32_t>(next_extra_ship) +
                                               static_cast<uint32_t>(extra_ship_step));
        sfx_play(140);
    }
}

void fortress_destroyed() {
    fortress_destroyed_flag = 1;
    wave_end_counter = 0;
    wave_end_phase = 1;
    cannon_draw(cannon_direction, 0);
    hunters_recall();
    int32_t strength = 0;
    for (int r = 0; r < RING_COUNT; ++r)
        for (int k = 0; k < RING_SEGMENTS; ++k) strength += ring_strength[r][k];
    bonus = 1000 + 100 * strength;
    score_add(bonus);
    sfx_play(70);
    sfx_play(155);
}

void wave_end_step() {
    wave_end_counter = static_cast<int16_t>(wave_end_counter + 1);
    if (wave_end_phase != 2) {
        // The fortress collapses: one dot burst, then a line burst.
        if (wave_end_counter == 1) burst_dots(kCentreX, kCentreY, 100, 0, 128);
        if (wave_end_counter > 20) {
            wave_end_counter = 0;
            wave_end_phase = 2;
            burst_lines(kCentreX, kCentreY, 20, 96);
        }
    }
    if (wave_end_phase == 2) {
        // The second explosion, then the bonus text until the next wave.
        if (wave_end_counter == 1) {
            sfx_play(145);
            burst_dots(kCentreX, kCentreY, 100, 0, 128);
        }
        if (wave_end_counter == 15) {
            burst_dots(kCentreX, kCentreY, 100, 0, 256);
            burst_lines(kCentreX, kCentreY, 30, 160);
        }
        if (wave_end_counter >= 120) {
            char text[40];
            std::snprintf(text, sizeof text, "Bonus: %lu",
                          static_cast<unsigned long>(static_cast<uint32_t>(bonus)));
            vec_text(280, 100, text);
            vec_flush();
        }
        if (wave_end_counter > 180) {
            wave_end_phase = 0;
            wave_end_counter = 0;
            fortress_destroyed_flag = 0;
            wave_in_progress = 0;
        }
    }
}

void status_draw() {
    if (!status_redraw) return;
    char text[24];
    std::snprintf(text, sizeof text, "  %lu",
                  static_cast<unsigned long>(static_cast<uint32_t>(score)));
    // Clear the old score's area straight in the buffer; the text's own band
    // covers these cells when it is presented.
    size_t bytes = std::strlen(text) * kAdvance / 8 + 2;
    if (vec_buffer) {
        for (int row = 4; row <= 17; ++row) std::memset(vec_buffer + row * VEC_ROW, 0, bytes);
    }
    vec_text(8, 10, text);
    vec_flush();
    for (int i = 0; i < 5; ++i)
        life_icon_draw(static_cast<int16_t>(570 + 15 * i), 2, i + 1 < ships ? 1 : 0);
    vec_flush();
    status_redraw = 0;
}

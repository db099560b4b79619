// The game's sound effects.  Effects are @-numbers of the "ksnsfx" database;
// a missing one is replaced through a fixed table; the engine noise is a
// table of random bytes that the driver adds to every output sample.
#include "sound/sfx.h"

#include <cstring>

#include "pc/dos.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "svcs/kbd.h"
#include "world/random.h"

// Effects and engine noise take separate paths to the driver. An effect number passes through the
// substitution table to the item player, while a noise level is only stored until
// sfx_noise_refresh, which sfx_init hooks into keyboard polling, turns it into table bytes and a
// step.
db_record sfx_db;
int16_t sfx_noise_level;
int8_t sfx_noise_table[1024];

namespace {

struct Substitute {
    int16_t asked, replacement;
};
const Substitute substitutes[] = {
    {145, 155}, {156, 155}, {160, 55}, {50, 55}, {165, 155}, {-1, -1},
};

}  // namespace

void sfx_init() {
    if (!pbdig.present) return;
    kbd_hook_add(sfx_noise_refresh);
    db_load(&sfx_db, "ksnsfx", ATNUM | TRYEMM | TOSIGNED);
    sfx_noise_level = 0;
    std::memset(sfx_noise_table, 0, sizeof sfx_noise_table);
}

// The level acts only as a switch here: nonzero fills the table with bytes from -15 to 16, zero
// gives silence and step 0.
void sfx_noise_refresh() {
    uint16_t step = 0;
    if (sfx_noise_level != 0) {
        for (auto& b : sfx_noise_table) b = static_cast<int8_t>((random_rand() & 31) - 15);
        step = 5;
    } else {
        std::memset(sfx_noise_table, 0, sizeof sfx_noise_table);
    }
    pbdig_set_background(sfx_noise_table, 1024, step);
}

void sfx_noise(int16_t level) { sfx_noise_level = audio_pc_speaker ? 0 : level; }

void sfx_noise_now(int16_t level) {
    sfx_noise(level);
    sfx_noise_refresh();
}

// The table is walked once at most, so the search ends even when a replacement is missing too. A
// missing 145 becomes 155, which no later row lists, so 155 is returned whether or not it exists.
int16_t sfx_substitute(int16_t n) {
    for (const Substitute* s = substitutes;
         !db_exists(&sfx_db, static_cast<uint16_t>(n)) && s->asked != -1; ++s)
        if (s->asked == n) n = s->replacement;
    return n;
}

void sfx_play(int16_t n) {
    if (audio_pc_speaker) return;
    pbdig_play_item(&sfx_db, static_cast<uint16_t>(sfx_substitute(n)), 0);
}

void sfx_silence() {
    pbdig_stop_all();
    sfx_noise_now(0);
    outportb(0x61, static_cast<uint8_t>(inportb(0x61) & ~3u));
}

void sfx_reset_state() {
    for (uint32_t i = 0; sfx_db.entries && i < sfx_db.count; ++i) {
        farfree(sfx_db.entries[i].data);
        farfree(sfx_db.entries[i].name);
    }
    farfree(sfx_db.entries);
    sfx_db = db_record{};
    sfx_noise_level = 0;
    std::memset(sfx_noise_table, 0, sizeof sfx_noise_table);
}

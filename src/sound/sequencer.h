// The drum-loop sequencer: compiled loops queued end to end as a song and
// rendered into the mix ring a time step at a time, ahead of the card.
#pragma once

#include <cstdint>

#include "assets/db.h"
#include "sound/rloop.h"

constexpr int RL_COUNTERS = 32;             // queued loops
constexpr int32_t RL_SAMPLES_PER_STEP = 1211;  // about one BIOS tick at 22050 Hz
constexpr uint32_t RL_AHEAD = 8192;         // music kept in the ring ahead of the origin

// One queued loop.  Its span is the song steps start .. start + length - 1.
struct rl_counter {
    uint16_t in_use;
    uint16_t active;
    rl_rloop* rloop;
    uint16_t hit_index;
    int32_t start;
    uint16_t mode;           // 1: leaves the table after one play-through
    uint16_t played_before;  // later starts begin at the reloop point
};

struct rl_sequencer_state {
    int16_t playing;
    int32_t now;
    int32_t song_length;
    int32_t next_position;   // ring index of the next step; -1 when not placed
    int32_t samples_per_step;
    rl_counter* loop_back;
    char* library;           // the library file named by rloop_library
    db_record* database;     // thumps come from here when attached
};

extern rl_sequencer_state rl_sequencer;
extern rl_counter* rl_counters;  // RL_COUNTERS entries, null before rl_init

// Resampling steps of the pitch letters a..x (hit values 5..28), in 128ths.
extern const uint16_t rl_pitch_steps[24];

void sequencer_append(const char* name, uint16_t flags, uint16_t mode);
void sequencer_play();
void sequencer_stop();
void sequencer_rewind();
void sequencer_clear();
void sequencer_set_database(db_record* database);
void sequencer_step();

// Adds thump `t` struck with hit value `v` into the ring at index `p`.
void sequencer_add_thump(const rl_thump* t, uint8_t v, uint32_t p);

// The state rl_init gives the sequencer.
void sequencer_reset();

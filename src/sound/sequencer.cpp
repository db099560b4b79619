// The drum-loop sequencer.  Queued loops lie end to end in song time; each
// pump renders whole time steps of 1211 samples into the mix ring until
// about 8192 samples of music lie ahead of the mix origin.  At every step
// each sounding loop strikes the thumps that have a hit there, each from
// that step's ring position on.
#include "sound/sequencer.h"

#include <cstring>

#include "sound/pbdig.h"
#include "sound/sb.h"
#include "svcs/abort.h"
#include "svcs/tick.h"

rl_sequencer_state rl_sequencer;
rl_counter* rl_counters = nullptr;

const uint16_t rl_pitch_steps[24] = {128, 136, 144, 152, 161, 171, 181, 192, 203, 215, 228, 242,
                                     256, 271, 287, 304, 323, 342, 362, 384, 406, 431, 456, 483};

namespace {

bool initialised() { return rl_counters != nullptr; }

uint32_t ring_distance(uint32_t from, uint32_t to) { return (to - from) % PBDIG_RING; }

void add_sample(uint32_t p, int32_t value) { pbdig_ring_add_sample(p, value); }

// The samples of a hit at one of the three levels.
void add_level(const int8_t* s, uint32_t count, uint8_t v, uint32_t p) {
    for (uint32_t i = 0; i < count; ++i) {
        int32_t x = s[i];
        if (v == RL_HIT_DOUBLE) x *= 2;
        else if (v == RL_HIT_HALF) x >>= 1;
        add_sample(p + i, x);
    }
}

// A pitched hit: the thump read at `r` 128ths of a sample per output sample,
// blending neighbours, at half level.
void add_pitched(const int8_t* s, uint32_t count, uint16_t r, uint32_t p) {
    uint32_t f = 0, j = 0;
    for (uint32_t out = 0; j < count; ++out) {
        const int32_t next = j + 1 < count ? s[j + 1] : 0;
        add_sample(p + out, ((128 - static_cast<int32_t>(f)) * s[j] + static_cast<int32_t>(f) * next) >> 8);
        f += r;
        while (f >= 128 && j < count) {
            f -= 128;
            ++j;
        }
    }
}

}  // namespace

void sequencer_reset() {
    rl_sequencer.playing = 0;
    rl_sequencer.now = 0;
    rl_sequencer.song_length = 0;
    rl_sequencer.next_position = -1;
    rl_sequencer.samples_per_step = RL_SAMPLES_PER_STEP;
    rl_sequencer.loop_back = nullptr;
}

void sequencer_append(const char* name, uint16_t flags, uint16_t mode) {
    if (!initialised()) return;
    rl_counter* e = nullptr;
    for (int i = 0; i < RL_COUNTERS && !e; ++i)
        if (!rl_counters[i].in_use) e = &rl_counters[i];
    if (!e) {
        svcs_clue("sequencer_append");
        svcs_abort(10);
    }
    rl_rloop* r = rloop_get(name);
    e->in_use = 1;
    e->active = 0;
    e->rloop = r;
    e->hit_index = 0;
    e->start = rl_sequencer.song_length;
    e->mode = mode;
    e->played_before = 0;
    rl_sequencer.song_length += r->length;
    if (flags & 1) rl_sequencer.loop_back = e;
}

void sequencer_play() {
    if (initialised()) rl_sequencer.playing = 1;
}

// A stopped song is no longer placed in the ring: when it plays again, its
// first step goes to the mix origin of that moment, even when no pump has
// run in between (the driver's clear resets the ring and its play position).
void sequencer_stop() {
    if (!initialised()) return;
    rl_sequencer.playing = 0;
    rl_sequencer.next_position = -1;
}

void sequencer_rewind() {
    if (!initialised()) return;
    sequencer_stop();
    rl_sequencer.now = 0;
    rl_sequencer.song_length = 0;
    for (int i = 0; i < RL_COUNTERS; ++i) {
        rl_counter& e = rl_counters[i];
        if (!e.in_use) continue;
        e.active = 0;
        e.hit_index = 0;
        e.played_before = 0;
    }
}

void sequencer_clear() {
    if (!initialised()) return;
    sequencer_stop();
    rl_sequencer.now = 0;
    rl_sequencer.song_length = 0;
    std::memset(rl_counters, 0, RL_COUNTERS * sizeof(rl_counter));
}

void sequencer_set_database(db_record* database) {
    if (initialised()) rl_sequencer.database = database;
}

void sequencer_add_thump(const rl_thump* t, uint8_t v, uint32_t p) {
    const int8_t* s = rl_thump_data(const_cast<rl_thump*>(t));
    uint32_t count = t->length;
    db_record* db = rl_sequencer.database;
    if (db) {
        uint8_t* item = db_lock(db, t->atnum, &count, 0);
        if (!item) return;
        s = reinterpret_cast<const int8_t*>(item);
    }
    if (count > RL_THUMP_MAX) count = RL_THUMP_MAX;
    if (v >= RL_HIT_NORMAL && v <= RL_HIT_HALF) add_level(s, count, v, p);
    else if (v >= RL_HIT_PITCH0 && v <= RL_HIT_PITCH23) add_pitched(s, count, rl_pitch_steps[v - RL_HIT_PITCH0], p);
    frame_pace_credit += static_cast<int32_t>(4 * count);
    if (db) db_unlock(db);
}

void sequencer_step() {
    if (!pbdig.present || !(pbdig.enabled & 2) || !initialised() || !pbdig_ring_ready()) return;
    pbdig_mix_snapshot();
    rl_sequencer_state& q = rl_sequencer;
    if (!q.playing) {
        q.next_position = -1;
        return;
    }
    if (q.next_position == -1) q.next_position = static_cast<int32_t>(pbdig_mix_origin());
    while (ring_distance(pbdig_mix_origin(), static_cast<uint32_t>(q.next_position)) <= RL_AHEAD) {
        int waiting = 0, sounding = 0, in_use = 0;
        for (int i = 0; i < RL_COUNTERS; ++i) {
            rl_counter& e = rl_counters[i];
            if (!e.in_use || e.active || e.start + e.rloop->length <= q.now) continue;
            if (q.now >= e.start) {
                e.active = 1;
                // A reloop point past the loop's end would read beyond its
                // tracks; such a loop starts again from its first step.
                const uint16_t reloop = e.rloop->reloop < e.rloop->length ? e.rloop->reloop : 0;
                e.hit_index = e.played_before ? reloop : 0;
            } else {
                ++waiting;
            }
        }
        for (int i = 0; i < RL_COUNTERS; ++i) {
            rl_counter& e = rl_counters[i];
            if (!e.in_use) continue;
            ++in_use;
            if (!e.active) continue;
            ++sounding;
            const rl_rloop* r = e.rloop;
            for (int k = 0; k < r->thump_count; ++k) {
                const uint8_t v = r->hit_tracks[k][e.hit_index];
                if (v != 0) sequencer_add_thump(r->thump_table[k], v, static_cast<uint32_t>(q.next_position));
            }
            if (++e.hit_index == r->length) {
                e.hit_index = 0;
                e.active = 0;
                --sounding;
                e.played_before = 1;
                if (e.mode == 1) e.in_use = 0;
            }
        }
        q.next_position = static_cast<int32_t>((static_cast<uint32_t>(q.next_position) + q.samples_per_step) % PBDIG_RING);
        ++q.now;
        if (sounding == 0 && waiting == 0 && in_use > 0 && q.loop_back) q.now = q.loop_back->start;
    }
}

// Drum loops ("rloops"): the text language in which a loop is written, the
// percussion samples ("thumps") it strikes, and the tables of compiled loops
// and thumps that the sequencer plays from.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int RL_RLOOPS = 10;        // compiled loops the program can hold
constexpr int RL_THUMPS = 64;        // thumps the program can hold
constexpr uint32_t RL_THUMP_MAX = 6144;   // samples kept of a thump file
constexpr int RL_NAME_MAX = 19;      // characters of a loop or thump name
constexpr uint32_t RL_THUMP_HEADER = 26;

#pragma pack(push, 1)
// One heap block: this 26-byte header, then `length` signed samples.  An
// @-number thump has no samples; it stands for an entry of the database the
// sequencer takes its sounds from.
struct rl_thump {
    char name[20];
    uint16_t atnum;
    uint32_t length;
};
#pragma pack(pop)
static_assert(sizeof(rl_thump) == RL_THUMP_HEADER);

inline int8_t* rl_thump_data(rl_thump* t) { return reinterpret_cast<int8_t*>(t) + RL_THUMP_HEADER; }

// A compiled loop: `length` time steps; track k holds one hit value per step
// for thump k of the table.  A record whose name starts with 0 is free.
struct rl_rloop {
    char name[20];
    uint16_t length;
    int16_t period1;
    int16_t period2;
    int16_t thump_count;
    uint16_t reloop;
    rl_thump** thump_table;
    uint8_t** hit_tracks;
};

// Hit values of a track.
enum : uint8_t { RL_HIT_NORMAL = 1, RL_HIT_DOUBLE = 2, RL_HIT_HALF = 3, RL_HIT_PITCH0 = 5, RL_HIT_PITCH23 = 28 };

extern rl_rloop* rl_rloops;   // RL_RLOOPS records, null before rl_init
extern rl_thump** rl_thumps;  // RL_THUMPS slots

// Name of the loop whose text is being compiled (null otherwise), so that a
// front end can say where an error stopped the program.
extern const char* rl_compiling;

void rl_init();
rl_thump* load_thump(const char* name);
rl_rloop* rloop_cache(std::FILE* file, const char* name);
rl_rloop* rloop_get(const char* name);
void rloop_library(const char* name, int16_t preload);

// Letter index of a thump letter (A..Z 0..25, a..z 26..51, 0..9 52..61),
// -1 for any other character.
int rl_letter_index(char c);

// Frees every table, thump and loop and forgets the library (tests and fuzz
// targets that start a fresh machine in the same process).
void rl_reset_state();

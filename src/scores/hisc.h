// The high-score table: 100 records of 200 bytes, best first, kept in memory
// and in the score file.
#pragma once

#include <cstddef>
#include <cstdint>

struct HiscRecord {
    uint32_t score;
    uint32_t time;         // seconds since 1 January 1970
    uint16_t wave;
    char name[31];         // at most 30 characters, zero-terminated
    char extra[51];        // at most 50 characters (empty in this game)
    char user[31];         // user identity, at most 30 characters
    char reserved[77];     // an empty text
};
static_assert(sizeof(HiscRecord) == 200, "score record must match the file");
static_assert(offsetof(HiscRecord, name) == 10);
static_assert(offsetof(HiscRecord, extra) == 41);
static_assert(offsetof(HiscRecord, user) == 92);
static_assert(offsetof(HiscRecord, reserved) == 123);

constexpr int HISC_COUNT = 100;
constexpr size_t HISC_FILE_SIZE = 8 + HISC_COUNT * sizeof(HiscRecord) + 8;  // 20016
// Records of the older layouts carry only score, time, wave, name and extra.
constexpr size_t HISC_OLD_RECORD = 92;

// The table (null until hisc_init), index 0 is rank 1.
extern HiscRecord* hisc_table;
extern bool hisc_ready;
extern uint32_t hisc_games_played;
extern uint32_t hisc_avg;          // sum of the scores / 100, after every load and save
extern uint32_t hisc_last_score;   // the game just ended
extern uint16_t hisc_last_wave;
extern bool hisc_wave_column;      // the table screen shows the wave (on after hisc_init)

// Set by the game before hisc_init.
extern const char* hisc_title;       // null: "*** Hall Of Fame ***"
extern uint32_t hisc_first_score;    // default table: 10000, 1000, 500 unless set
extern uint32_t hisc_decrement;
extern uint32_t hisc_minimum;
extern const char* hisc_filename;    // null: "kestrion.dat"

void hisc_init();
uint32_t hisc_load();
uint32_t hisc_save();
uint32_t hisc_average();
void hisc_put_text(char* field, const char* text, uint16_t size);
const char* hisc_user_id();

// Scrambles (or, applied again, restores) one 200-byte record in place.
void hisc_scramble(HiscRecord* record);

// Frees the table and forgets all state, as before hisc_init (used when a
// fresh machine is started in the same process).
void hisc_reset_state();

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
// Saves the table.  Other copies of the game may save the same file: under
// the file's lock, a file that another copy changed since this one last read
// or wrote it is read again and this copy's new entries and games are put
// into its table, which the table in memory then is.  A save that cannot be
// written says so once on standard error and in the debug log; what it did
// not write is tried again by the next one.
uint32_t hisc_save();
// One more game played by this copy (the counter in memory and the games to
// add to the file's at the next save).
void hisc_count_game();
// This game's entry into the table: in the last place, for the next save to
// sort in (and to enter into the file's table, should another copy have
// changed it meanwhile).
void hisc_enter(const HiscRecord& entry);
uint32_t hisc_average();
void hisc_put_text(char* field, const char* text, uint16_t size);
const char* hisc_user_id();

// Scrambles (or, applied again, restores) one 200-byte record in place.
void hisc_scramble(HiscRecord* record);

// Frees the table and forgets all state, as before hisc_init (used when a
// fresh machine is started in the same process).
void hisc_reset_state();

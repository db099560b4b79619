// The settings file: one fixed-size record of tagged blocks, read at start-up
// and written back whole at every exit.  The record in memory has exactly the
// layout of the file (698 bytes, little-endian, no padding).
#pragma once

#include <cstddef>
#include <cstdint>

// Every block starts with a four-letter tag (no terminator) and a size that
// counts the block's own six header bytes.
struct CfgBlockHeader {
    char tag[4];
    uint16_t size;
};

struct CfgSettings {
    CfgBlockHeader head;        // "KCFG", size of the whole record
    CfgBlockHeader video_hdr;   // "VDEO"
    uint8_t video[6];
    CfgBlockHeader sound_hdr;   // "SOUN"
    uint16_t audio;             // audio settings word: bit 0 effects, bit 1 music off, bit 2 PC speaker
    uint8_t sound_rest[8];
    CfgBlockHeader key1_hdr;    // "KEY1"
    uint16_t key1[6];           // left, right, up, down, Alt, Ctrl scan codes
    CfgBlockHeader key2_hdr;    // "KEY2"
    uint16_t key2[6];
    CfgBlockHeader mouse_hdr;   // "MOUS"
    uint8_t mouse[16];
    CfgBlockHeader dirs_hdr;    // "DIRS"
    uint8_t dirs[400];
    CfgBlockHeader flag_hdr;    // "FLAG"
    uint16_t flags[64];         // words 60 and 61 carry defaults
    CfgBlockHeader joys_hdr;    // "JOYS"
    uint8_t joys[60];
};

constexpr size_t CFG_SIZE = 698;
static_assert(sizeof(CfgSettings) == CFG_SIZE, "settings record must match the file");
static_assert(offsetof(CfgSettings, audio) == 24);
static_assert(offsetof(CfgSettings, key1) == 40);
static_assert(offsetof(CfgSettings, flags) == 504);
static_assert(offsetof(CfgSettings, joys_hdr) == 632);

// The record itself; other modules read and write its fields directly.
extern CfgSettings cfg_settings;

void cfg_setname(const char* name);  // copied, at most 99 characters
const char* cfg_name();
void cfg_init();      // first call registers cfg_write at exit; then defaults and read
void cfg_defaults();
void cfg_read();
// Runs at exit.  Other copies of the game may share the file: under its
// lock, a file that another copy changed since this one read it is read
// again and only the fields that this copy changed are written into it.
void cfg_write();
void cfg_stamp();     // writes every block's tag and size

// The audio settings word (offset 24 of the record).
uint16_t cfg_audio_word();
void cfg_set_audio_word(uint16_t word);

// Says on standard error and in the debug log that the saved file `name`
// (settings, scores or calibration) could not be written, and `why`; the
// game goes on.
void cfg_report_unsaved(const char* name, const char* why);

// How long a save waits for another copy's save of the same file to finish
// (milliseconds of the host's time).
constexpr unsigned CFG_LOCK_WAIT_MS = 3000;

// Digital playback: sounds added into the mix ring in one go or through
// voices that the pump tops up, from a database entry, a buffer or a file;
// and the start-up of the sound, which hooks the pump and starts the driver.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assets/db.h"

constexpr int PBDIG_VOICES = 20;
constexpr uint32_t PBDIG_ONCE_MAX = 15871;    // longest sound added in one go
constexpr uint32_t PBDIG_SHORT = 1536;        // added in one go without a voice
constexpr uint32_t PBDIG_STREAM_CHUNK = 4096;

struct pbdig_voice {
    uint16_t in_use;
    uint16_t repeat;     // 0 once, 1 for ever, n >= 2 n times in all
    uint32_t length;
    uint32_t position;
    uint32_t cursor;     // ring index of the next sample; all ones = not placed
    uint8_t stereo;
    uint8_t wide;
    int8_t* stream_buffer;
    uint16_t pending;
    uint32_t remaining;
    std::FILE* file;
    db_record* database;
    int16_t item;
};
extern pbdig_voice pbdig_voices[PBDIG_VOICES];

// The sound start-up, once: the pump on the keyboard hook, the card from
// BLASTER started at `rate`, and the music tables when there is a card.
void sound_startup(uint32_t rate);

void pbdig_play_item(db_record* db, uint16_t item, uint16_t repeat);
void pbdig_mix_once(const int8_t* samples, uint32_t count);
void pbdig_play_file(const char* name);
void pbdig_stream_file(const char* name, uint32_t skip, uint32_t length, uint16_t repeat);
void pbdig_stream_file_as(const char* name, uint32_t skip, uint32_t length, uint16_t repeat,
                          bool stereo, bool wide);
void pbdig_stop_all();
void pbdig_test_tone();
void sound_pump();
void pcm_to_signed(uint8_t* buffer, uint32_t count);

pbdig_voice* pbdig_voice_alloc();
void pbdig_voice_step(pbdig_voice* v, uint32_t want);
bool pbdig_stream_place(pbdig_voice* v, uint32_t count);
void pbdig_voice_end(pbdig_voice* v);
// Samples a voice has written ahead of the mix origin.
uint32_t pbdig_voice_lead(const pbdig_voice* v);

// Puts the driver, the voices and the music back to their power-on state
// without touching the hardware, freeing the buffers (tests that start a
// fresh machine in the same process).
void pbdig_reset_state();

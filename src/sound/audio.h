// What the player hears: effects, music and PC-speaker mode, read at start-up
// from ZAMSOUND or the settings word, and the "Audio Status:" box.
#pragma once

#include <cstdint>

extern int16_t audio_effects;     // 1 = digital effects wanted
extern int16_t audio_music;       // 1 = music wanted
extern int16_t audio_pc_speaker;  // 1 = PC-speaker mode: no digital effects or noise

void sound_config_init();
void audio_select();
void audio_menu();

// The driver's enabled word from the flags: music x 2 + effects.
void audio_apply();

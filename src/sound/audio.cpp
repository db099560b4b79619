// The audio flags at start-up: from ZAMSOUND when it is set, else from the
// settings word (bit 0 effects on, bit 1 music off, bit 2 PC speaker).
#include "sound/audio.h"

#include <cstdlib>

#include "config/config.h"
#include "pc/dos.h"
#include "sound/pbdig.h"
#include "sound/sb.h"

int16_t audio_effects;
int16_t audio_music;
int16_t audio_pc_speaker;

void audio_apply() {
    pbdig.enabled = static_cast<uint16_t>(audio_music * 2 + audio_effects);
}

void sound_config_init() {
    audio_effects = 1;
    audio_music = 1;
    if (const char* z = dos_getenv("ZAMSOUND")) {
        audio_effects = static_cast<int16_t>(std::atol(z));
    } else {
        const uint16_t word = cfg_audio_word();
        audio_effects = word & 1;
        audio_music = (word & 2) ? 0 : 1;
        audio_pc_speaker = (word & 4) ? 1 : 0;
    }
    sound_startup(22050);
    audio_apply();
}

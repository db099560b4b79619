// The machine's sound output on the default audio device, as the SDL host
// delivers it (a binary without it links audio_device_absent.cpp instead).
// The capture to a WAV file is host/common/wav.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// SDL: opens the default audio device (false when there is none: the card is
// then silent), queues blocks for the device's callback, closes it.
bool audio_device_open();
void audio_device_write(const uint8_t* samples, size_t count, unsigned rate_hz);
void audio_device_close();
// The device that audio_device_open asks for first, by name ("" = default).
void audio_device_choose(const std::string& name);
// True when the device asked for by name could not be opened.
bool audio_device_chosen_missing();
// The device's output as a share of the sound, 0 to 100 percent (what
// reaches the card and any capture is never scaled).
void audio_device_set_volume(int percent);
// Holds the device's output (true) or lets it go on, keeping what is queued.
void audio_device_pause(bool paused);
// What the device is, for --verbose ("none" when closed).
std::string audio_device_description();

}  // namespace host

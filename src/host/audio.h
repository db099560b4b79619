// The machine's sound output as the hosts deliver it: to a WAV file on the
// virtual clock (headless) or to the default audio device (SDL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Headless: unsigned 8-bit mono samples at the card's rate, appended to a WAV
// file whose header is completed on close.  Open and close are false when
// the capture could not be written; audio_file_error says why.
bool audio_file_open(const std::string& path);
void audio_file_write(const uint8_t* samples, size_t count, unsigned rate_hz);
bool audio_file_close();
const std::string& audio_file_error();

// SDL: opens the default audio device (false when there is none: the card is
// then silent), queues blocks for the device's callback, closes it.
bool audio_device_open();
void audio_device_write(const uint8_t* samples, size_t count, unsigned rate_hz);
void audio_device_close();
// The device that audio_device_open asks for first, by name ("" = default).
void audio_device_choose(const std::string& name);
// True when the device asked for by name could not be opened.
bool audio_device_chosen_missing();
// Holds the device's output (true) or lets it go on, keeping what is queued.
void audio_device_pause(bool paused);
// What the device is, for --verbose ("none" when closed).
std::string audio_device_description();

}  // namespace host

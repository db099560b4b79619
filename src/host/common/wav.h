// The sound capture of the hosts: the machine's sound output written to a
// WAV file on the virtual clock (headless), or beside the audio device (SDL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Unsigned 8-bit mono samples at the card's rate, appended to a WAV file
// whose header is completed on close.  Open and close are false when the
// capture could not be written; audio_file_error says why.
bool audio_file_open(const std::string& path);
void audio_file_write(const uint8_t* samples, size_t count, unsigned rate_hz);
bool audio_file_close();
const std::string& audio_file_error();

}  // namespace host

// Silent stand-ins until the sound output lands: no file, no device.
#include "host/audio.h"

namespace host {
__attribute__((weak)) bool audio_file_open(const std::string&) { return false; }
__attribute__((weak)) void audio_file_write(const uint8_t*, size_t, unsigned) {}
__attribute__((weak)) void audio_file_close() {}
__attribute__((weak)) bool audio_device_open() { return false; }
__attribute__((weak)) void audio_device_write(const uint8_t*, size_t, unsigned) {}
__attribute__((weak)) void audio_device_close() {}
}  // namespace host

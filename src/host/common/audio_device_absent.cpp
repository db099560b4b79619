// A build without the SDL host has no audio device: the card is silent.
// The SDL host's definitions take the place of these where it is built.
#include "host/audio.h"

namespace host {
__attribute__((weak)) bool audio_device_open() { return false; }
__attribute__((weak)) void audio_device_write(const uint8_t*, size_t, unsigned) {}
__attribute__((weak)) void audio_device_close() {}
}  // namespace host
namespace host {
__attribute__((weak)) std::string audio_device_description() { return "none (built without a sound device)"; }
}  // namespace host

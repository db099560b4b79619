// The audio device of a build without the SDL host (and of the tests and
// fuzz targets, which run headless): there is none, so the card is silent and
// the device's figures stay at zero.  A binary links either this or the SDL
// host's audio device.
#include "host/audio.h"
#include "host/common/audio_queue.h"

namespace host {
bool audio_device_open() { return false; }
void audio_device_write(const uint8_t*, size_t, unsigned) {}
void audio_device_close() {}
void audio_device_pause(bool) {}
void audio_device_set_volume(int) {}
void audio_device_choose(const std::string&) {}
bool audio_device_chosen_missing() { return false; }
std::string audio_device_description() { return "none (built without a sound device)"; }
uint64_t audio_device_underruns() { return 0; }
uint64_t audio_device_dropped() { return 0; }
uint64_t audio_device_dropped_stalled() { return 0; }
QueueWaits audio_device_waits() { return QueueWaits{}; }
unsigned audio_device_buffer_frames() { return 0; }
unsigned audio_device_rate() { return 0; }
double audio_device_measured_rate() { return 0; }
double audio_device_start_ms() { return -1; }
}  // namespace host

// The sound capture: a WAV file of unsigned 8-bit mono PCM at the rate of the
// first block written.  The header is written with empty sizes when the file
// is opened and completed when it is closed, so the same run always gives the
// same bytes.  Every write is checked: the first failure is kept, and the
// close reports it.
#include "host/common/wav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

constexpr unsigned kDefaultRate = 22222;
// The RIFF sizes are 32-bit: the capture stops short of the limit.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 64;

std::FILE* file = nullptr;
unsigned rate = 0;
uint64_t data_bytes = 0;
bool failed = false;
std::string failure;  // why the capture could not be written

void fail() {
    if (failed) return;
    failed = true;
    failure = std::strerror(errno);
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void header(uint8_t (&h)[44], unsigned hz, uint32_t data, uint32_t riff) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, riff);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);      // fmt chunk size
    h[20] = 1; h[21] = 0;   // PCM
    h[22] = 1; h[23] = 0;   // mono
    put32(h + 24, hz);
    put32(h + 28, hz);      // bytes per second
    h[32] = 1; h[33] = 0;   // bytes per frame
    h[34] = 8; h[35] = 0;   // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
}

}  // namespace

bool audio_file_open(const std::string& path) {
    audio_file_close();
    failed = false;
    failure.clear();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        failure = std::strerror(errno);
        return false;
    }
    uint8_t h[44];
    header(h, kDefaultRate, 0, 36);
    // Flushed at once, so that a disk that takes nothing shows at the start.
    if (std::fwrite(h, 1, sizeof h, f) != sizeof h || std::fflush(f) != 0) {
        failure = std::strerror(errno);
        std::fclose(f);
        return false;
    }
    file = f;
    rate = 0;
    data_bytes = 0;
    failed = false;
    return true;
}

void audio_file_write(const uint8_t* samples, size_t count, unsigned rate_hz) {
    if (!file || failed || count == 0) return;
    if (rate == 0) rate = rate_hz ? rate_hz : kDefaultRate;
    if (data_bytes + count > kMaxData) count = size_t(kMaxData - data_bytes);
    if (count == 0) return;
    if (std::fwrite(samples, 1, count, file) != count) {
        fail();
        return;
    }
    data_bytes += count;
}

bool audio_file_close() {
    if (!file) return !failed;
    const uint32_t data = uint32_t(data_bytes);
    // A chunk of odd length is followed by a pad byte.
    const bool pad = data & 1;
    if (pad && !failed && std::fputc(0, file) == EOF) fail();
    uint8_t h[44];
    header(h, rate ? rate : kDefaultRate, data, uint32_t(36 + data + (pad ? 1 : 0)));
    if (std::fflush(file) != 0) fail();
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file) != sizeof h) fail();
    if (std::fclose(file) != 0) fail();
    file = nullptr;
    return !failed;
}

const std::string& audio_file_error() { return failure; }

}  // namespace host

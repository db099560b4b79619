// The SDL host: a window, the default audio device, keyboard, mouse and game
// controllers, and the machine held to the wall clock.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/options.h"
#include "pc/machine.h"

namespace host {

class SdlHost : public pc::Host {
public:
    SdlHost();
    ~SdlHost() override;
    // Opens the window and the audio device (a missing audio device leaves
    // the card silent).  False, with `error` set, when there is no window.
    bool open(const Options& options, std::string& error);
    // Closes the audio device and the window.  Runs at process exit.
    void finish();

    uint64_t sync(uint64_t clock) override;
    uint64_t idle_until(uint64_t deadline) override;
    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override;

    struct Impl;

private:
    Impl* impl_;
};

}  // namespace host

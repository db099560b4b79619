// The SDL host: a window, the default audio device, keyboard, mouse and game
// controllers, and the machine held to the wall clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/options.h"
#include "host/common/pacer.h"

namespace host {

// The machine's time is held to the wall clock by the pacer; the window
// host gives it the wall clock, its sleeps, the window's events and frames.
class SdlHost : public Pacer {
public:
    SdlHost();
    ~SdlHost() override;
    // Opens the window and the audio device (a missing audio device leaves
    // the card silent).  False, with `error` set, when there is no window.
    bool open(const Options& options, std::string& error);
    // Closes the audio device and the window.  Runs at process exit.
    void finish();

    // What showing frames has cost so far (for measurements).
    struct Stats {
        uint64_t presents = 0;  // pictures taken from the machine
        uint64_t uploads = 0;   // of those, shown (the rest had not changed)
        uint64_t unchanged = 0;
        double total_ms = 0;  // wall time spent converting and presenting
        double max_ms = 0;    // the longest that one PC call was held up by it
        double render_ms = 0;  // of which in the machine's picture conversion
        uint64_t pumps = 0;    // times the window's events were read
        uint64_t sleeps = 0;   // times the host slept
    };
    Stats stats() const;
    // The journal that hears of the window's screenshots.
    void set_journal(class JournalHost* journal);

    // The machine's sound goes to the audio device and to --audio's file.
    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace host

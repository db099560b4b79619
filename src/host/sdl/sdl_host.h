// The SDL host: a window, the default audio device, keyboard, mouse and game
// controllers, and the machine held to the wall clock.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/options.h"
#include "host/common/peripherals.h"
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
    // The printer's paper is "kestrion.prn" beside the game; COM1 is the
    // terminal.
    bool printer_out(uint8_t byte) override { return peripherals_.print(byte); }
    void serial_out(int port, uint8_t byte) override { peripherals_.serial(port, byte); }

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

    struct Impl;

private:
    Impl* impl_;
    Peripherals peripherals_{"kestrion.prn"};
};

}  // namespace host

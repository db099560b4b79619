// The browser host: the page's canvas, its keyboard, mouse and game pads,
// the page's audio context, and the machine held to the wall clock.  The
// program runs as it does everywhere else; whenever the machine is ahead of
// the wall clock the host sleeps, which hands the page back to the browser
// (it paints, delivers input and plays sound meanwhile).
#pragma once

#include <cstdint>
#include <string>

#include "host/common/options.h"
#include "host/common/peripherals.h"
#include "pc/machine.h"

namespace host {

class WebHost : public pc::Host {
public:
    WebHost();
    ~WebHost() override;
    // Attaches to the page's canvas.  False, with `error` set, when the page
    // has none.
    bool open(const Options& options, std::string& error);
    void finish();

    uint64_t sync(uint64_t clock) override;
    uint64_t idle_until(uint64_t deadline) override;
    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override;
    // The printer's paper is "kestrion.prn" in the game's folder.
    bool printer_out(uint8_t byte) override { return peripherals_.print(byte); }
    void serial_out(int port, uint8_t byte) override { peripherals_.serial(port, byte); }

    struct Impl;

private:
    Impl* impl_;
    Peripherals peripherals_{"kestrion.prn"};
};

}  // namespace host

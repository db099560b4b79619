// The browser host: the page's canvas, its keyboard, mouse and game pads,
// the page's audio context, and the machine held to the wall clock.  The
// program runs as it does everywhere else; whenever the machine is ahead of
// the wall clock the host sleeps, which hands the page back to the browser
// (it paints, delivers input and plays sound meanwhile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/options.h"
#include "host/common/pacer.h"

namespace host {

class WebHost : public Pacer {
public:
    WebHost();
    ~WebHost() override;
    // Attaches to the page's canvas.  False, with `error` set, when the page
    // has none.
    bool open(const Options& options, std::string& error);
    // The program is exiting: the machine runs on without the wall clock
    // (the host sleeps no more).
    void stop_pacing();
    // The program has ended: its last picture goes on the canvas and the
    // page is told.
    void finish();

    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace host

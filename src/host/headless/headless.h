// The headless host: the machine on a virtual clock, input from a script,
// screenshots, sound and printer output to files.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/journal.h"
#include "host/common/options.h"
#include "host/common/peripherals.h"
#include "host/headless/script.h"
#include "pc/machine.h"

namespace host {

class HeadlessHost : public pc::Host, private ScriptSink {
public:
    // Reads the script, prepares the output folder and the WAV capture.
    // False, with `error` set, when the run cannot start.
    bool open(const Options& options, std::string& error);
    // Completes the WAV capture.  Runs at process exit.  False when a
    // capture (a screenshot or the sound) could not be written; the reason
    // has gone to standard error.
    bool finish();

    uint64_t sync(uint64_t clock) override;
    uint64_t idle_until(uint64_t deadline) override;
    void audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) override;
    // The printer's paper is "kestrion.prn" under --out; COM1 is the terminal.
    bool printer_out(uint8_t byte) override { return peripherals_.print(byte); }
    void serial_out(int port, uint8_t byte) override { peripherals_.serial(port, byte); }

    // A screenshot of the screen (or of the monochrome monitor, when
    // `mono`) as it is now, into --out, as the script's `shot` takes it.
    void take_shot(const std::string& name, bool mono = false);
    // The journal that hears of the script's screenshots.
    void set_journal(JournalHost* journal) { journal_ = journal; }

    // Machine time when the run is asked to end.
    uint64_t end_time() const { return end_; }

private:
    void key_byte(uint8_t code) override;
    void mouse(int dx, int dy, unsigned buttons) override;
    void joy(double x, double y, unsigned buttons) override;
    void pad_button(PadButton b, bool down) override;
    void pad_axis(PadAxis a, double value) override;
    void shot(const std::string& name, bool mono) override;
    void close() override;

    Options options_;
    ScriptPlayer player_;
    PadControls pad_;
    Peripherals peripherals_;
    uint64_t end_ = 0;
    uint64_t last_ = 0;
    uint64_t next_due_ = 0;  // machine time of the next thing sync has to do
    bool closing_ = false;
    uint64_t close_time_ = 0;
    bool audio_open_ = false;
    bool capture_failed_ = false;
    JournalHost* journal_ = nullptr;
};

}  // namespace host

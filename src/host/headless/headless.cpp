// The headless host.  Machine time is the only time there is: the script's
// events run when the machine clock reaches them, and a machine that waits
// jumps straight to its next event, so a run is a pure function of its
// script and options and a minute of play takes a fraction of a second.
#include "host/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/wav.h"
#include "host/common/png.h"
#include "platform/platform.h"

namespace host {

namespace {

// How long the program gets to end after the close request before the host
// gives up on it (machine time).
constexpr uint64_t kCloseGrace = 30 * pc::kPitHz;

uint64_t seconds_to_clocks(double s) {
    return static_cast<uint64_t>(s * static_cast<double>(pc::kPitHz) + 0.5);
}

}  // namespace

bool HeadlessHost::open(const Options& options, std::string& error) {
    options_ = options;
    Script script;
    if (!options.script.empty()) {
        if (!load_script(options.script, script, error)) return false;
    }
    if (options.seconds > 0) {
        end_ = seconds_to_clocks(options.seconds);
    } else if (!options.script.empty()) {
        end_ = script.end;
    } else {
        end_ = 10 * pc::kPitHz;
    }
    player_.load(std::move(script));
    pad_.set_mode(options.pad == PadChoice::Stick ? PadMode::Stick : PadMode::Keys);
    next_due_ = 0;
    peripherals_.set_printer_path(in_out_dir(options, "kestrion.prn"));

    const platform::Kind out = platform::kind_of(options.out);
    if (out == platform::Kind::Absent) {
        std::string why;
        if (!platform::make_directory(options.out, false, why)) {
            error = options.out + ": cannot create the output folder: " + why;
            return false;
        }
    } else if (out != platform::Kind::Directory) {
        error = options.out + ": not a folder";
        return false;
    }
    if (!options.audio.empty()) {
        const std::string path = in_out_dir(options, options.audio);
        if (!audio_file_open(path)) {
            error = path + ": cannot write the sound capture: " + audio_file_error();
            return false;
        }
        audio_open_ = true;
    }
    return true;
}

bool HeadlessHost::finish() {
    if (audio_open_) {
        audio_open_ = false;
        if (!audio_file_close()) {
            const std::string path = in_out_dir(options_, options_.audio);
            std::fprintf(stderr, "kestrion: %s: cannot write the sound capture: %s\n", path.c_str(),
                         audio_file_error().c_str());
            capture_failed_ = true;
        }
    }
    return !capture_failed_;
}

uint64_t HeadlessHost::sync(uint64_t clock) {
    if (clock < last_) clock = last_;
    last_ = clock;
    pad_.tick(int64_t(clock * 1000000 / pc::kPitHz));
    // Most PC calls find nothing due: one comparison.
    if (clock < next_due_) return clock;
    // The input that is due goes into the machine's inbox, which the
    // machine takes when this call returns.  A pad mapped as the stick is
    // plugged in from the start.
    pad_.attach();
    player_.run_due(clock, *this);
    if (!closing_ && clock >= end_) close();
    if (closing_ && clock >= close_time_ + kCloseGrace) {
        std::fprintf(stderr, "kestrion: the program did not end after the close request\n");
        std::fflush(stderr);
        finish();
        std::_Exit(3);
    }
    next_due_ = std::min(player_.next_time(), closing_ ? close_time_ + kCloseGrace : end_);
    return clock;
}

uint64_t HeadlessHost::idle_until(uint64_t deadline) {
    // Jump, but no further than the next thing the script or the run's end
    // has to do.
    uint64_t target = deadline;
    const uint64_t next = player_.next_time();
    if (next < target) target = next;
    if (!closing_ && end_ < target) target = end_;
    if (closing_ && close_time_ + kCloseGrace < target) target = close_time_ + kCloseGrace;
    if (target < last_) target = last_;
    return sync(target);
}

void HeadlessHost::audio_out(const uint8_t* samples, size_t count, unsigned rate_hz) {
    if (audio_open_) audio_file_write(samples, count, rate_hz);
}

void HeadlessHost::key_byte(uint8_t code) { pc::inbox().key_byte(code); }

void HeadlessHost::mouse(int dx, int dy, unsigned buttons) {
    pc::inbox().mouse_move(dx, dy);
    pc::inbox().mouse_press(buttons);
}

void HeadlessHost::joy(double x, double y, unsigned buttons) { pc::inbox().joy_input(x, y, buttons); }

void HeadlessHost::pad_button(PadButton b, bool down) { pad_.button(b, down); }

void HeadlessHost::pad_axis(PadAxis a, double value) { pad_.axis(a, value); }

void HeadlessHost::shot(const std::string& name, bool mono) {
    if (journal_) journal_->note_shot(name, mono);
    take_shot(name, mono);
}

void HeadlessHost::take_shot(const std::string& name, bool mono) {
    pc::Picture picture;
    if (mono)
        pc::render_mono(picture);
    else
        pc::render(picture);
    const std::string path = in_out_dir(options_, name);
    std::string error;
    if (!png_write(path, picture, error)) {
        std::fprintf(stderr, "kestrion: %s: %s\n", path.c_str(), error.c_str());
        capture_failed_ = true;
    }
}

void HeadlessHost::close() {
    if (closing_) return;
    closing_ = true;
    close_time_ = last_;
    pc::inbox().request_close();
}

}  // namespace host

// Pop-ups and the dialogs built on them, on a machine whose host feeds keys
// and mouse input at set times, so that a question loop can be answered
// while it runs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "svcs/abort.h"
#include "svcs/mouse.h"
#include "vgaprn/popup.h"
#include "vgaprn_fixture.h"

namespace vgaprn_test {

// A virtual clock that runs scheduled input when its time comes.
class Feeder : public pc::Host {
public:
    uint64_t sync(uint64_t clock) override {
        while (next_ < events_.size() && events_[next_].at <= clock) {
            auto fn = events_[next_++].fn;
            fn();
        }
        return clock;
    }
    uint64_t idle_until(uint64_t deadline) override {
        if (next_ < events_.size() && events_[next_].at < deadline) deadline = std::max(events_[next_].at, last_);
        last_ = deadline;
        return sync(deadline);
    }
    // Runs `fn` `ms` milliseconds after the event before it.
    void after(uint64_t ms, std::function<void()> fn) {
        at_ += pc::ms_to_clocks(ms);
        events_.push_back({at_, std::move(fn)});
    }
    void key(uint8_t scan, uint64_t ms = 50) {
        after(ms, [scan] {
            pc::inbox().key_byte(scan);
            pc::inbox().key_byte(static_cast<uint8_t>(scan | 0x80));
        });
    }
    void move(int dx, int dy, uint64_t ms = 50) {
        after(ms, [dx, dy] { pc::inbox().mouse_move(dx, dy); });
    }
    void click(unsigned button = 1, uint64_t ms = 50) {
        after(ms, [button] { pc::inbox().mouse_press(button); });
        after(30, [] { pc::inbox().mouse_press(0); });
    }
    void start_at(uint64_t clock) { at_ = last_ = clock; }

private:
    struct Event {
        uint64_t at;
        std::function<void()> fn;
    };
    std::vector<Event> events_;
    size_t next_ = 0;
    uint64_t at_ = 0, last_ = 0;
};

// Scan codes of the keys the dialogs take.
enum : uint8_t {
    K_ESC = 0x01, K_Q = 0x10, K_Y = 0x15, K_ENTER = 0x1C, K_J = 0x24, K_K = 0x25, K_N = 0x31,
    K_M = 0x32, K_SPACE = 0x39, K_F1 = 0x3B, K_F10 = 0x44, K_A = 0x1E,
};

class Popups : public Screen {
protected:
    Feeder feeder;
    void SetUp() override {
        feeder = Feeder();
        pc::start(config(), &feeder);
        kbd_reset_state();
        tick_reset_state();
        vgaprn_reset_state();
        mouse_reset_state();
        popup_reset_state();
        set_mode(0x13);
        s = video_memory(0xA000);
        ASSERT_NE(s, nullptr);
        vgaprn_font_builtin();
        mouse_init();
        feeder.start_at(pc::clock());
    }
    // The feeder goes with the test; the exit handlers that the program
    // registered (the mouse driver's reset among them) run on a machine
    // without it at the end of the process.
    void TearDown() override { pc::start(config(), nullptr); }
    virtual pc::Config config() { return pc::Config{}; }

    std::vector<uint8_t> screen() const { return std::vector<uint8_t>(s, s + 64000); }
    static void pattern(uint8_t* s) {
        for (int i = 0; i < 64000; ++i) s[i] = uint8_t(16 + (i * 7 + i / 320) % 200);
    }
    // Runs `body` in a child process and returns its exit status and its
    // DOS standard output (what svcs_abort printed); 99 when `body` returned.
    struct Ended {
        int status = -1;
        std::string out;
    };
    static Ended in_child(const std::function<void()>& body) {
        char path[] = "/tmp/kestrion-popup-XXXXXX";
        const int fd = mkstemp(path);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            static int out_fd;
            out_fd = fd;
            pc::set_stdout_sink([](const char* d, size_t n) {
                if (write(out_fd, d, n) < 0) {
                }
            });
            body();
            _exit(99);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Ended e;
        e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::FILE* f = std::fopen(path, "rb");
        if (f) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) e.out.append(buf, n);
            std::fclose(f);
        }
        close(fd);
        unlink(path);
        return e;
    }
};

}  // namespace vgaprn_test

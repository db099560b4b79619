// The logo's wait: at most 100 ticks, a key ends it only after 50, and a
// key pressed earlier is thrown away.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "game/program.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

namespace {

constexpr uint64_t kTick = 65536;

// A virtual clock that types one key (press and release) at a given time.
class KeyAtHost : public pc::Host {
public:
    uint64_t key_at = UINT64_MAX;
    bool sent = false;
    uint64_t sync(uint64_t clock) override {
        if (!sent && clock >= key_at) {
            sent = true;
            pc::inbox().key_byte(0x1E);
            pc::inbox().key_byte(0x9E);
        }
        return clock;
    }
    uint64_t idle_until(uint64_t deadline) override {
        if (!sent && key_at < deadline) deadline = key_at;
        return sync(deadline);
    }
};

TEST(Splash, LogoWaitEndsByKeyOnlyAfterFiftyTicks) {
    ASSERT_EQ(chdir(KESTRION_GAME_DIR), 0);
    std::FILE* f = std::fopen("lumo.lcr", "rb");
    ASSERT_NE(f, nullptr) << "the build makes lumo.lcr in " KESTRION_GAME_DIR;
    std::fclose(f);
    struct {
        const char* name;
        double key_tick;  // when the key is typed, in ticks after the logo is up
        uint32_t lo, hi;  // ticks until the logo has gone
    } cases[] = {
        {"no key", -1, 100, 110},
        {"key at once is thrown away", 0.1, 100, 110},
        {"key at 30 is thrown away", 30, 100, 110},
        {"key at 60 ends it", 60, 60, 70},
        {"key at 80 ends it", 80, 80, 90},
    };
    for (const auto& c : cases) {
        KeyAtHost host;
        pc::start(pc::Config{}, &host);
        kbd_reset_state();
        tick_reset_state();
        REGS r{};
        r.x.ax = 0x0013;
        int86(0x10, &r, &r);
        logo_start_time = tick_now32();
        if (c.key_tick >= 0) host.key_at = pc::clock() + uint64_t(c.key_tick * kTick);
        splash_close();
        uint32_t elapsed = tick_now32() - logo_start_time;
        EXPECT_GE(elapsed, c.lo) << c.name;
        EXPECT_LE(elapsed, c.hi) << c.name;
        EXPECT_EQ(kbd_hit(), 0) << c.name;  // nothing left for the title screen
        pc::start(pc::Config{}, nullptr);
    }
}

}  // namespace

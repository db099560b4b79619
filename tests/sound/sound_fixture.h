// A fresh machine with the default card for every test, the sound modules
// back at power-on, the machine's output captured, and small effect
// databases written into a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/db.h"
#include "assets/emm.h"
#include "config/config.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/sound_out.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "sound/sfx.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "pc/testing.h"

inline std::vector<uint8_t>& captured() {
    static std::vector<uint8_t> out;
    return out;
}
inline void capture(const uint8_t* s, size_t n, unsigned) { captured().insert(captured().end(), s, s + n); }
inline void to_stderr(const char* data, size_t len) { std::fwrite(data, 1, len, stderr); }

// The folder of the test that is running and the process that made it,
// which removes it also when it ends inside the test: a death test's child
// that runs the test from its start makes a folder of its own and never
// reaches TearDown.  A forked child leaves its parent's folder alone (the
// parent's TearDown removes it with what the child wrote there).
inline std::string& live_test_dir() {
    static std::string dir;
    return dir;
}
inline pid_t& live_test_dir_owner() {
    static pid_t owner = 0;
    return owner;
}
inline void remove_live_test_dir() {
    std::error_code ec;
    if (!live_test_dir().empty() && live_test_dir_owner() == getpid())
        std::filesystem::remove_all(live_test_dir(), ec);
}

class SoundTest : public ::testing::Test {
protected:
    pc::Config config;

    void SetUp() override {
        char tmpl[] = "/tmp/kestrion-snd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        live_test_dir() = dir;
        live_test_dir_owner() = getpid();
        static const bool removed_at_exit = std::atexit(remove_live_test_dir) == 0;
        ASSERT_TRUE(removed_at_exit);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        pc::set_sound_tap(nullptr);
        pbdig_reset_state();
        sfx_reset_state();
        for (const std::string& f : written) std::remove(f.c_str());
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
        remove_live_test_dir();
        live_test_dir().clear();
    }

    // The machine and the program's sound state as at power-on.
    void boot() {
        pc::start(config, nullptr);
        pc::set_stdout_sink(to_stderr);
        captured().clear();
        pc::set_sound_tap(capture);
        emm_reset_state();
        kbd_reset_state();
        tick_reset_state();
        pbdig_reset_state();
        sfx_reset_state();
        audio_effects = audio_music = audio_pc_speaker = 0;
    }

    // The driver started as the game starts it, with effects and music on.
    void start_sound() {
        boot();
        sound_startup(22050);
        ASSERT_TRUE(pbdig.present);
        pbdig.enabled = 3;
    }

    // The handler held still: the test plays the ring itself.
    void freeze() {
        disable();
        pbdig.running = 0;
        enable();
        pbdig_clear();
    }
    // One block as the handler would play it, then one pump.
    std::vector<uint8_t> play_block() {
        std::vector<uint8_t> out(PBDIG_BLOCK);
        pbdig_convert_block(out.data());
        ++pbdig.irq_count;  // the watchdog sees progress
        sound_pump();
        return out;
    }

    // An effect database "ksnsfx" (or another stem) with unsigned items of
    // the given lengths; item n holds the byte 128 + (n % 64) + 1 throughout
    // so that every item is recognisable in the ring.
    std::string database(const std::vector<std::pair<int, uint32_t>>& items, const std::string& stem = "ksnsfx") {
        std::string index = "test effects\x1A\r\n";
        std::vector<uint8_t> data;
        for (auto [n, len] : items) {
            char line[80];
            std::snprintf(line, sizeof line, "e%d,@%d,%zu,%u,0,0,i1\r\n", n, n, data.size(), len);
            index += line;
            data.insert(data.end(), len, item_byte(n));
        }
        write(stem + ".dbk", std::vector<uint8_t>(index.begin(), index.end()));
        write(stem + ".dbo", data);
        return stem;
    }
    static uint8_t item_byte(int n) { return static_cast<uint8_t>(128 + n % 64 + 1); }
    static int8_t item_sample(int n) { return static_cast<int8_t>(n % 64 + 1); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        written.push_back(dir + "/" + name);
    }

    // Samples of the ring from the mix origin on that hold `value`.
    static uint32_t count_in_ring(int16_t value) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < PBDIG_RING; ++i) n += pbdig_ring_contents()[i] == value;
        return n;
    }
    static int voices_in_use() {
        int n = 0;
        for (auto& v : pbdig_voices) n += v.in_use != 0;
        return n;
    }

    std::string dir, old_cwd;
    std::vector<std::string> written;
};

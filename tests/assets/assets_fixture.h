// A fresh machine for every test, with the program's expanded-memory and
// database state back at power-on, and small database files written into a
// temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/db.h"
#include "assets/emm.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

// DOS output into the test's standard error, where death tests look.
inline void to_stderr(const char* data, size_t len) { std::fwrite(data, 1, len, stderr); }

class AssetsTest : public ::testing::Test {
protected:
    pc::Config config;

    void boot() {
        pc::start(config, nullptr);
        pc::set_stdout_sink(to_stderr);
        emm_reset_state();
        kbd_reset_state();
        tick_reset_state();
    }

    void SetUp() override {
        char tmpl[] = "/tmp/kestrion-db-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        for (const std::string& f : written) std::remove(f.c_str());
        rmdir(dir.c_str());
    }

    // The memory a loaded database holds (the program keeps it to the end).
    static void release(db_record& db) {
        for (uint32_t i = 0; db.entries && i < db.count; ++i) {
            farfree(db.entries[i].data);
            farfree(db.entries[i].name);
        }
        farfree(db.entries);
        db = db_record{};
    }

    // Writes <dir>/<stem>.dbk and .dbo and returns the base name to load.
    std::string files(const std::string& index, const std::vector<uint8_t>& data,
                      const std::string& stem = "t") {
        const std::string base = dir + "/" + stem;
        write(base + ".dbk", std::vector<uint8_t>(index.begin(), index.end()));
        write(base + ".dbo", data);
        return base;
    }
    void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        written.push_back(path);
    }

    std::string dir;
    std::vector<std::string> written;
};

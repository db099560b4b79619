// The sound fixture with the drum-loop tables made by the sound start-up:
// loop texts and thump files written into the test's directory, compiled,
// and compiled tracks shown in the language's own characters.
#pragma once

#include <string>
#include <vector>

#include "sound/music.h"
#include "sound_fixture.h"
#include "svcs/abort.h"

class MusicTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        start_sound();
        ASSERT_NE(rl_rloops, nullptr);
    }

    void write_text(const std::string& name, const std::string& text) {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // An unsigned 8-bit thump file.
    void write_thump(const std::string& name, const std::vector<uint8_t>& bytes) { write(name, bytes); }

    // Compiles `text` as written in a file of its own, from its first line.
    rl_rloop* compile(const std::string& text, const std::string& name = "t") {
        write_text(name + ".txt", text);
        std::FILE* f = std::fopen((name + ".txt").c_str(), "rb");
        rl_rloop* r = rloop_cache(f, name.c_str());
        if (f) std::fclose(f);
        return r;
    }

    // Track k as the characters that write its values: '.' none, '*' '<'
    // '>' the levels, 'a'..'x' the pitches.
    static std::string track(const rl_rloop* r, int k) {
        std::string s;
        for (uint32_t t = 0; t < r->length; ++t) {
            const uint8_t v = r->hit_tracks[k][t];
            if (v == 0) s += '.';
            else if (v == 1) s += '*';
            else if (v == 2) s += '<';
            else if (v == 3) s += '>';
            else if (v >= 5 && v <= 28) s += static_cast<char>('a' + v - 5);
            else s += '?';
        }
        return s;
    }

    // A pattern for the end of an abort's output: the message of the code,
    // the clue, and the clue number when one is set (and nothing after).
    static std::string abort_pattern(const char* message, const std::string& clue, int line) {
        std::string text = std::string(message) + "\nclue:'" + clue + "'";
        if (line > 0) text += "\nclue:" + std::to_string(line);
        std::string pattern;
        for (char c : text) {
            if (std::string(".[](){}*+?|^$\\").find(c) != std::string::npos) pattern += '\\';
            pattern += c;
        }
        return pattern + "$";
    }
};

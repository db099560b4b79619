// The drum-loop language through rloop_cache, the thump table and its
// files, and finding loops in their own files and in libraries.
#include <cstring>

#include "music_fixture.h"

using RloopTest = MusicTest;

// The text goes through the fixture's compile() and the other fields are what the finished record
// must hold. A case that sets no period expects 16 and 64, the defaults, and one without !reloop
// expects 0.
struct CompileCase {
    const char* what;
    std::string text;
    uint16_t length;
    int16_t period1, period2;
    uint16_t reloop;
    std::vector<std::string> tracks;  // one per thump, in order of definition
};

// Length is the furthest step reached, not the last one written. With period1 4 and period2 2,
// !seekper2 3 puts '<' at step 6, !seekper1 1 puts '>' at 4 and !seek 2 puts '*' at 2, so the
// length is 7. With the default period of 16, !seekper1 3 lands on 48 and a one-step bar makes 49.
// !loopfill repeats its 16-step bar four times to cover the 64 steps laid down before !reset.
TEST_F(RloopTest, CompiledRecords) {
    // The character after '|' is the level, or '-' to erase, and the steps follow it. '|<K..K'
    // over ':K.**.' sets steps 0 and 3 and leaves 1 and 2 alone, giving '<**<'. '|-K.K...' takes
    // steps 0 and 2 out of '******', giving '.*.***'. The !loop 5 body must run once, since a
    // second pass would define K again and end with the duplicate-letter error.
    const CompileCase cases[] = {
        {"four lines", "=K=@1\n__0123456789abcdef\n:K*...*...*...*...\n_end\n", 16, 16, 64, 0,
         {"*...*...*...*..."}},
        {"multi track over a single one", "=K=@1\n__1234\n:K.**.\n|<K..K\n_end\n", 4, 16, 64, 0, {"<**<"}},
        {"multi track erasing, two thumps, unknown letters skipped",
         "=K=@1\n=S=@2\n__123456\n:K******\n|*.S?Z S\n|-K.K...\n_end\n", 6, 16, 64, 0,
         {".*.***", ".*...*"}},
        {"levels and pitches", "=K=@1\n=P=@2\n__12345\n:K*<>x.\n/Pamx.q\n_end\n", 5, 16, 64, 0,
         {"*<>..", "amx.q"}},
        {"loop 4 around a bar", "=K=@1\n!loop 4\n__1234567890123456\n:K*...............\n_end\n!endloop\n", 64,
         16, 64, 0, {"*...............*...............*...............*..............."}},
        {"loopfill after a long bar and a reset",
         "=K=@1\n__" + std::string(64, '-') + "\n_end\n!reset\n!loopfill\n__1234567890123456\n:K*..............*\n"
         "_end\n!endloop\n",
         64, 16, 64, 0, {"*..............**..............**..............**..............*"}},
        {"a body that does not advance time runs once", "!loop 5\n=K=@1\n!endloop\n__12\n:K**\n_end\n", 2, 16, 64, 0,
         {"**"}},
        {"seekper1 3 with the default period", "=K=@1\n!seekper1 3\n__1\n:K*\n_end\n", 49, 16, 64, 0,
         {std::string(48, '.') + "*"}},
        {"periods and seeks", "=K=@1\n!period1 4\n!period2  2\n!seekper2 3\n__1\n:K<\n_end\n!seekper1 1\n__1\n:K>\n_end\n"
         "!seek 2\n__1\n:K*\n_end\n",
         7, 4, 2, 0, {"..*.>.<"}},
        {"rest, and a reloop point", "=K=@1\n!rest 2\n__12\n:K**\n_end\n!reloop\n!rest 1\n__1\n:K*\n_end\n", 6, 16, 64, 4,
         {"..**.*"}},
        {"a letter used before its definition: skipped in pass 1, the first thump in pass 2",
         "=K=@1\n__12\n|*S.\n|<.S\n_end\n=S=@2\n__1\n:S>\n_end\n", 3, 16, 64, 0, {"*<.", "..>"}},
        {"comments, blanks, CR LF, case and a stop at endrl",
         "* a comment\r\n; another\r\n\r\n   =K=@1   \r\n\t__12\r\n:K*.\r\n_END\r\n!ENDRL\r\nnot read at all\r\n", 2, 16,
         64, 0, {"*."}},
    };
    // The state is rebuilt for each case, so loops and thumps of an earlier text cannot fill the
    // tables or be found by name here.
    for (const CompileCase& c : cases) {
        rl_reset_state();
        rl_init();
        const rl_rloop* r = compile(c.text);
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_STREQ(r->name, "t") << c.what;
        EXPECT_EQ(r->length, c.length) << c.what;
        EXPECT_EQ(r->period1, c.period1) << c.what;
        EXPECT_EQ(r->period2, c.period2) << c.what;
        EXPECT_EQ(r->reloop, c.reloop) << c.what;
        ASSERT_EQ(r->thump_count, static_cast<int16_t>(c.tracks.size())) << c.what;
        for (size_t k = 0; k < c.tracks.size(); ++k) {
            EXPECT_EQ(track(r, static_cast<int>(k)), c.tracks[k].substr(0, r->length)) << c.what << " track " << k;
            // The texts number their thumps from @1 in order of definition, so the number also
            // proves the order of the table.
            EXPECT_EQ(r->thump_table[k]->atnum, k + 1) << c.what;
        }
    }
}

// The clue is the text that the abort message must carry, and the line counts from 1 within the
// compiled text.
struct ErrorCase {
    std::string text;
    const char* clue;
    int line;  // 0: no clue number
};

// A bad text ends the whole program with code 105, so each compile runs in a death test's child
// process. What it leaves in the tables is gone with the child, and the cases stay independent
// without a reset.
TEST_F(RloopTest, ErrorsEndWithTheirClueAndLine) {
    const ErrorCase cases[] = {
        {"=K=@1\n=K=@2\n", "duplicate thump letter used", 2},
        {"=K=@1\n__1234\n:K*...*\n", "track len mismatches bar len", 3},
        {"=K=@1\n!loopfill\n__1234\n:K*...\n_end\n!endloop\n__12345678\n_end\n", "bar cmd: stretching!", 7},
        {"=K=@1\n!loop 3\n__1234\n_end\n!endloop\n:K*\n", "track len mismatches bar len", 6},
        {"=K=@1\n!loop 20000\n!rest 1\n!endloop\n:K*\n", "track len mismatches bar len", 5},
        {"=K=@1\n!beat 4\n", "unkn cmd: '!beat 4'", 2},
        {"=K=@1\n!endloop\n", "endloop without loop", 2},
        {"=K@1\n", "second '=' sign missing, lineno was ", 1},
        {"=\n", "second '=' sign missing, lineno was ", 1},
        {"=K=@1\n__12\t34\n", "bar line has tab characters", 2},
        {"=K=@1\n__1234\n__1234\n", "bar cmd (_) rec'd while in bar mode", 3},
        {"=K=@1\n_end\n", "bar cmd: must be __ or _end", 2},
        {"=K=@1\n__12\n:K*\t*\n", "single track line has tab characters", 3},
        {"=K=@1\n__123\n|*K\tK\n", "multi track line has tab characters", 3},
        {"=K=@1\n__123\n/Ka\tb\n", "pitch-bent track line has tab characters", 3},
        {"=K=@1\n__12\n:Q**\n", "track uses undefined thump", 3},
        {"=K=@1\n__1\n:\n", "track len mismatches bar len", 3},
        {"=K=@1\n__12\n/Q**\n", "track uses undefined thump", 3},
        {"=K=@1\n__12\n|*K#\n", "track mentions undefined thump", 3},
        {"=K=@1\n__12\n!rest 4\n", "cannot rest inside a bar", 3},
        {"=K=no-such-thump\n__1\n_end\n", "can't load thump", 1},
        {"=#=@1\n", "thump letter must be A-Z, a-z or 0-9", 1},
        {"=K=abcdefghijklmnopqrst\n", "thump name longer than 19 characters", 1},
        {"=K=@1\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n!loop 2\n",
         "loops nested deeper than 10", 12},
        {"=K=@1\n!loop 2000000000\n!rest 1000\n!endloop\n", "loop runs past step 65535", 4},
        {"=K=@1\n__" + std::string(10, '.') + "\n_end\n!seek 65530\n__1234567\n", "rloop longer than 65535 steps", 5},
        // Lines longer than a read takes: a bar or a track is never cut, and
        // a long comment counts as one line.
        {"=K=@1\n__" + std::string(100000, '.') + "\n", "line longer than 254 characters (a bar holds at most 252 steps)", 2},
        {"=K=@1\n__" + std::string(252, '.') + "\n:K" + std::string(253, '*') + "\r\n",
         "line longer than 254 characters (a bar holds at most 252 steps)", 3},
        {"=K=@1\n  !loop 2" + std::string(300, ' ') + "1\n", "line longer than 254 characters (a bar holds at most 252 steps)", 2},
        {"* " + std::string(600, 'x') + "\n=K=@1\n=K=@2\n", "duplicate thump letter used", 3},
        {"=K=@1\n!loop 2\n__12\n_end\n", "loop without endloop", 0},
        {"__12\n_end\n", "no thumps defined", 0},
        {"=K=@1\n", "no hits defined (len = 0)", 0},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EXIT(compile(c.text), ::testing::ExitedWithCode(105), abort_pattern("generic err", c.clue, c.line))
            << c.text;
}

// A definition such as =K=kick finds kick.22k, while snare is found as a file without an
// extension. File bytes are unsigned and are stored signed by subtracting 128: the last byte of
// snare, 0x70, is 112 and becomes -16.
TEST_F(RloopTest, FileThumpsAreCutConvertedAndSharedByName) {
    std::vector<uint8_t> big(10000);
    // The product wraps at 256, so byte 37 is 259 - 256 = 3 and is stored as -125. The varied
    // values would show a shifted or unconverted copy.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    write_thump("kick.22k", big);
    write_thump("snare", {0x80, 0x90, 0x70});
    const rl_rloop* a = compile("=K=kick\n=S=snare ; the rest is ignored\n=N=@140\n__1\n:K*\n_end\n", "a");
    const rl_rloop* b = compile("=k=KICK\n=n=@140\n__1\n:k*\n_end\n", "b");

    // The loop's own table holds pointers into the shared rl_thumps, in order of definition, which
    // is why the later checks can compare addresses.
    const rl_thump* kick = a->thump_table[0];
    EXPECT_STREQ(kick->name, "kick");
    EXPECT_EQ(kick->atnum, 0);
    ASSERT_EQ(uint32_t{kick->length}, RL_THUMP_MAX);  // the file has 10000 bytes
    const int8_t* data = rl_thump_data(const_cast<rl_thump*>(kick));
    for (uint32_t i = 0; i < RL_THUMP_MAX; ++i)
        ASSERT_EQ(data[i], static_cast<int8_t>(static_cast<uint8_t>(i * 7) - 128)) << i;
    const rl_thump* snare = a->thump_table[1];
    EXPECT_STREQ(snare->name, "snare");
    EXPECT_EQ(uint32_t{snare->length}, 3u);
    EXPECT_EQ(rl_thump_data(const_cast<rl_thump*>(snare))[2], -16);
    const rl_thump* at = a->thump_table[2];
    // A thump given by @-number carries that number and no samples, while one from a file has
    // samples and number 0.
    EXPECT_EQ(at->atnum, 140);
    EXPECT_EQ(uint32_t{at->length}, 0u);

    // The same names in another loop, in another case, share the thumps.
    EXPECT_EQ(b->thump_table[0], kick);
    // Loop b does not define snare, so @140 is second in its table though third in that of loop a.
    EXPECT_EQ(b->thump_table[1], at);
    // Slots fill from the last one down.
    EXPECT_EQ(rl_thumps[RL_THUMPS - 1], kick);
    // The slots follow the order of first definition. Loop b takes no new slot, as both of its
    // names are already there.
    EXPECT_EQ(rl_thumps[RL_THUMPS - 2], snare);
    EXPECT_EQ(rl_thumps[RL_THUMPS - 3], at);
}

// There are 62 thump letters, fewer than the slots of the table, so it takes two loops to fill it.
// Once it is full, a further thump no longer ends the program but is given the one in slot 0, even
// where its file is missing. With room left, a missing file ends with "can't load thump".
TEST_F(RloopTest, A65thThumpIsTheOneInSlotZero) {
    auto loop_of = [](int first, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            const int x = i;
            // Indexes 0 to 25 give A to Z, 26 to 51 give a to z and 52 to 61 give 0 to 9, so count
            // must not exceed 62.
            const char letter = static_cast<char>(x < 26 ? 'A' + x : x < 52 ? 'a' + x - 26 : '0' + x - 52);
            text += std::string("=") + letter + "=@" + std::to_string(first + i) + "\n";
        }
        // The one-step bar gives the loop a length, as a text that ends at length 0 is refused
        // with the "no hits defined" clue.
        return text + "__1\n|*A\n_end\n";
    };
    compile(loop_of(1, 62), "a");
    // Thumps 63 and 64 fill the table; 65 and a missing file get slot 0.
    const rl_rloop* b = compile(loop_of(63, 3) + "=Z=no-such-file\n", "b");
    // Slots fill downwards, so @64 is the last to find a free one and lands in slot 0. In loop b
    // it is the second thump, and the two after it share its address.
    EXPECT_EQ(rl_thumps[0]->atnum, 64);
    EXPECT_EQ(b->thump_table[1], rl_thumps[0]);
    EXPECT_EQ(b->thump_table[2], rl_thumps[0]);
    EXPECT_EQ(b->thump_table[3], rl_thumps[0]);
    for (int i = 0; i < RL_THUMPS; ++i) ASSERT_NE(rl_thumps[i], nullptr);
}

// The longest lines a read takes whole: a bar of 252 steps and its track,
// with "\n" or "\r\n" after them.
TEST_F(RloopTest, BarsOf252StepsAreWhole) {
    // With the two leading characters, 252 steps make 254, the longest line accepted. The line end
    // does not count towards it, or the "\r\n" round would fail.
    const std::string steps(252, '.');
    const std::string hits = "*" + std::string(250, '.') + "*";
    for (const char* end : {"\n", "\r\n"}) {
        rl_rloop* r = compile("=K=@1\n__" + steps + end + ":K" + hits + end + "_end" + end + "=L=@2\n");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->length, 252u);
        // L is defined after the last bar and has no track line, yet it counts as a thump of the
        // loop.
        EXPECT_EQ(r->thump_count, 2);
        EXPECT_EQ(track(r, 0), hits);
    }
}

// The names differ, so each text takes a slot of its own instead of being found as a loop already
// there.
TEST_F(RloopTest, TenLoopsAtMost) {
    for (int i = 0; i < RL_RLOOPS; ++i) compile("=K=@1\n__1\n:K*\n_end\n", "l" + std::to_string(i));
    // A full loop table ends the program with code 10, unlike a full thump table, which hands out
    // slot 0.
    EXPECT_EXIT(compile("=K=@1\n__1\n:K*\n_end\n", "eleventh"), ::testing::ExitedWithCode(10),
                abort_pattern("insufficient conventional ram available", "more than 10 loops: no room for 'eleventh'", 0));
}

TEST_F(RloopTest, LoopsFromTheirOwnFilesAndFromALibrary) {
    // Text up to the 0x1A byte is a header and is skipped, so the loop starts right behind it on
    // the same line.
    write_text("beat.rl", "a header\x1A=K=@1\n__12\n:K*.\n_end\n");
    write_text("Plain", "=K=@1\n__123\n:K.*.\n_end\n");
    const rl_rloop* beat = rloop_get("beat");
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(track(beat, 0), "*.");
    EXPECT_EQ(track(rloop_get("Plain"), 0), ".*.");
    // Found again by name, in any case, without reading a file.
    std::remove("beat.rl");
    EXPECT_EQ(rloop_get("BEAT"), beat);

    write_text("songs.drl",
               "The demo songs\r\n\x1A\r\n"
               "anything between loops is ignored\n"
               "!beginrl  first\n=K=@1\n__12\n:K**\n_end\n!endrl\n"
               "!BeginRL Second\n=K=@1\n__1234\n:K.<.<\n_end\n!endrl\n"
               "=K=@1 stray lines are not read\n");
    // With 0 the library is not preloaded, and a loop is compiled when rloop_get first asks for
    // it.
    rloop_library("songs", 0);
    const rl_rloop* second = rloop_get("SECOND");
    ASSERT_NE(second, nullptr);
    // A loop compiled on request takes the spelling of the request, here SECOND, although the
    // library writes Second. Preloading below keeps the library's spelling.
    EXPECT_STREQ(second->name, "SECOND");
    EXPECT_EQ(track(second, 0), ".<.<");
    // With a library in use, an unknown loop is an error of the library, code 105, rather than a
    // missing file, code 30.
    EXPECT_EXIT(rloop_get("third"), ::testing::ExitedWithCode(105),
                abort_pattern("generic err", "rl: 'third' not in 'songs'", 0));

    // A preloaded library compiles every loop at once, in order.
    rl_reset_state();
    // Starting over empties the tables, so the preloaded loops take slots 0 and 1.
    rl_init();
    rloop_library("songs.drl", 1);
    EXPECT_STREQ(rl_rloops[0].name, "first");
    EXPECT_STREQ(rl_rloops[1].name, "Second");
    // An empty name marks a free slot: the stray lines behind the last !endrl made no third loop.
    EXPECT_EQ(rl_rloops[2].name[0], 0);
    // With the library file gone, the lookup below can succeed only from the loops already
    // compiled.
    std::remove((dir + "/songs.drl").c_str());
    EXPECT_EQ(rloop_get("second"), &rl_rloops[1]);
}

TEST_F(RloopTest, MissingFilesEndWithCode30) {
    EXPECT_EXIT(rloop_get("nowhere"), ::testing::ExitedWithCode(30), abort_pattern("file not found", "nowhere", 0));
    EXPECT_EXIT(rloop_cache(nullptr, "nofile"), ::testing::ExitedWithCode(30),
                abort_pattern("file not found", "nofile", 0));
    rloop_library("no-library", 1);  // a library that is not there is not preloaded
    EXPECT_EXIT(rloop_get("any"), ::testing::ExitedWithCode(30), abort_pattern("file not found", "any", 0));
    // The name has 20 characters, one too many. That is a compile error with code 105, not a
    // missing file.
    EXPECT_EXIT(compile("=K=@1\n__1\n:K*\n_end\n", "a-name-of-twenty-chr"), ::testing::ExitedWithCode(105),
                abort_pattern("generic err", "rloop name longer than 19 characters", 0));
}

// Without a card the loop and sequencer calls return quietly, so a program can make them without
// asking first. Nothing here may end the process, not even the library that was never written.
TEST_F(RloopTest, NothingHappensWithoutACard) {
    rl_reset_state();
    config.sound_card = false;
    boot();
    sound_startup(22050);
    EXPECT_EQ(rl_rloops, nullptr);
    // The file exists and its text is valid, so the null result below comes from the absent card
    // and not from a failed search.
    write_text("beat.rl", "=K=@1\n__12\n:K*.\n_end\n");
    EXPECT_EQ(rloop_get("beat"), nullptr);
    EXPECT_EQ(load_thump("@1"), nullptr);
    rloop_library("songs", 1);
    sequencer_append("beat", 1, 0);
    sequencer_play();
    EXPECT_EQ(rl_sequencer.playing, 0);
    EXPECT_EQ(rl_sequencer.library, nullptr);
}

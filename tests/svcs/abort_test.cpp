// svcs_abort: the message for every code, the clue, the exit status, the
// final text screen and the chained program of a normal end.  Each case runs
// in a child process, since the routine ends the process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

namespace {

// Write end of the pipe to the parent. It is set only after the fork, so the parent's copy stays
// -1 and sink_to_pipe does nothing there.
int g_pipe = -1;
// The DOS environment of the next child's machine.
std::vector<std::string> g_environment;

// A failed write is dropped: the empty if only uses up the result, and the loss shows up as
// missing text when the parent compares the output.
void sink_to_pipe(const char* data, size_t len) {
    if (g_pipe >= 0 && write(g_pipe, data, len) < 0) {
    }
}

struct Outcome {
    // -1 marks a child that did not exit by itself, for instance one killed by a signal; a real
    // exit status is 0 to 255, so the two cannot be confused.
    int status = -1;
    std::string out;
};

// Runs `body` (which ends in svcs_abort) in a child on a fresh machine; the
// child's DOS standard output comes back through a pipe.
Outcome run_child(const std::function<void()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Empties the stdio buffers before the fork, since the child gets a copy of them and text
    // still waiting could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        g_pipe = fds[1];
        pc::Config config;
        config.environment = g_environment;
        pc::start(config, nullptr);
        // The fork copies the parent's globals too, so the keyboard and tick state are reset to
        // match the fresh machine.
        kbd_reset_state();
        tick_reset_state();
        pc::set_stdout_sink(sink_to_pipe);
        body();
        // _exit skips the exit handlers, and 99 is a status no case here expects, so a return from
        // svcs_abort fails the test.
        _exit(99);  // svcs_abort returned
    }
    // The parent has to close its own write end, or the read loop below would never see the end of
    // the pipe and would hang.
    close(fds[1]);
    Outcome o;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) o.out.append(buf, size_t(n));
    close(fds[0]);
    int wstatus = 0;
    // Waits only once the pipe is drained; waiting first could deadlock with a child blocked on a
    // full pipe.
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return o;
}

void clear_env() { g_environment.clear(); }
// Entries are appended, not replaced, and they outlast a run, so call clear_env before building
// the next environment.
void set_env(const std::string& name, const std::string& value) { g_environment.push_back(name + "=" + value); }

TEST(Abort, MessagesAndExitStatusOfEveryCode) {
    clear_env();
    struct {
        // Only the low 8 bits of a code reach the exit status: -3 is FFFDh and gives FDh = 253,
        // 300 is 12Ch and gives 2Ch = 44. Codes 0 and 20 are the normal ends, with no message and
        // status 0.
        int16_t code;
        const char* text;
        int status;
    } cases[] = {
        {0, "", 0},
        {5, "\nno init", 5},
        {10, "\ninsufficient conventional ram available", 10},
        {15, "\nno mouse", 15},
        {20, "", 0},
        {30, "\nfile not found", 30},
        {31, "\nno match", 31},
        {40, "\nfile err", 40},
        {50, "\nscrn err", 50},
        {100, "\nLBM err", 100},
        {105, "\ngeneric err", 105},
        {111, "\nsvcs bad op", 111},
        {112, "\nsvcs inval struct", 112},
        {113, "\nsvcs misc err", 113},
        {120, "\nAIL error", 120},
        {130, "\nEMS error", 130},
        {140, "\nDB error", 140},
        {150,
         "\nerror:  need to run a VESA-compliant SuperVGA driver first.\nPlease check your video "
         "card disks.",
         150},
        {7, "\nunkn abcode = 7", 7},
        {-3, "\nunkn abcode = -3", 253},
        {300, "\nunkn abcode = 300", 300 & 0xFF},
    };
    for (const auto& c : cases) {
        Outcome o = run_child([&] { svcs_abort(c.code); });
        EXPECT_EQ(o.out, c.text) << "code " << c.code;
        EXPECT_EQ(o.status, c.status) << "code " << c.code;
    }
}

TEST(Abort, ClueTextAndNumberFollowTheMessage) {
    clear_env();
    struct {
        const char* name;
        std::function<void()> body;
        std::string text;
        int status;
    } cases[] = {
        {"text and number",
         [] {
             char buf[40];
             std::snprintf(buf, sizeof buf, "font file '%s' missing", "x.fnt");
             svcs_clue(buf);
             buf[0] = 'X';  // the clue is a copy
             svcs_clue_number(42);
             svcs_abort(30);
         },
         "\nfile not found\nclue:'font file 'x.fnt' missing'\nclue:42", 30},
        {"negative number is sign-extended",
         [] {
             // Widened to 32 bits, -1 is FFFFFFFFh, which is printed unsigned.
             svcs_clue_number(-1);
             svcs_abort(105);
         },
         "\ngeneric err\nclue:4294967295", 105},
        {"a clue set long before shows at a normal end",
         [] {
             svcs_clue("loading");
             svcs_abort(20);
         },
         "\nclue:'loading'", 0},
        {"full 32-bit number stored directly",
         [] {
             // Uses the upper half of the number as well: printing only the low word 5678h would
             // show 22136.
             svcs_clue_num = 0x12345678u;
             svcs_abort(10);
         },
         "\ninsufficient conventional ram available\nclue:305419896", 10},
    };
    for (const auto& c : cases) {
        Outcome o = run_child(c.body);
        EXPECT_EQ(o.out, c.text) << c.name;
        EXPECT_EQ(o.status, c.status) << c.name;
    }
}

TEST(Abort, LogOffWaitsForEsc) {
    clear_env();
    Outcome o = run_child([] {
        // The keys are queued beforehand, because nothing else in the child could supply them once
        // svcs_abort waits. Each is a press code followed by the same code plus 80h for the
        // release.
        for (uint8_t b : {0x1E, 0x9E, 0x39, 0xB9, 0x01, 0x81}) pc::key_byte(b);  // a, space, Esc
        svcs_abort(255);
    });
    EXPECT_EQ(o.out, "\nlog off (esc)");
    EXPECT_EQ(o.status, 255);
}

// What the screen looked like when the exit handlers ran.
std::string g_report;
// Registered with atexit in the child, so it sees the state svcs_abort leaves behind, and its line
// follows the message in the same pipe.
void report_screen() {
    REGS r{};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    char line[128];
    REGS c{};
    // Function 03h returns the cursor shape in CX, start line in CH and end line in CL. The zeroed
    // registers select page 0.
    c.h.ah = 0x03;
    int86(0x10, &c, &c);
    const uint8_t* text = video_memory(0xB800);
    // A text cell is a character byte and then its attribute, so offset 2 * 80 * 24 + 1 = 3841 is
    // the colour of the first cell in the bottom row.
    std::snprintf(line, sizeof line, "|mode=%02X cursor=%04X attr=%02X keyboard=%d", r.h.al, c.x.cx,
                  text ? text[2 * 80 * 24 + 1] : 0xFFu, kbd_installed() ? 1 : 0);
    sink_to_pipe(line, std::strlen(line));
}

TEST(Abort, TextScreenCursorAndColourAtTheEnd) {
    struct {
        // Both variables are decimal text: 1543 is 0607h, 258 is 0102h and colour 30 is 1Eh.
        // Leading blanks and a plus sign are accepted, parsing stops at the first other character,
        // and text without digits counts as 0. Unset variables give 0607h and 07h.
        const char* cursor;
        const char* colour;
        int start_mode;
        std::string tail;
    } cases[] = {
        {nullptr, nullptr, 0x12, "|mode=03 cursor=0607 attr=07 keyboard=0"},
        {"1543", nullptr, 0x13, "|mode=03 cursor=0607 attr=07 keyboard=0"},
        {"  +258junk", "30", 0x12, "|mode=03 cursor=0102 attr=1E keyboard=0"},
        {"abc", "abc", 0x13, "|mode=03 cursor=0000 attr=00 keyboard=0"},
    };
    for (const auto& c : cases) {
        clear_env();
        if (c.cursor) set_env("ZAMCURSOR", c.cursor);
        if (c.colour) set_env("ZAMCOLOR", c.colour);
        Outcome o = run_child([&] {
            REGS r{};
            r.x.ax = uint16_t(c.start_mode);
            int86(0x10, &r, &r);
            // Installed on purpose, so that keyboard=0 in the report proves svcs_abort released
            // it.
            kbd_install();
            std::atexit(report_screen);
            svcs_abort(40);
        });
        EXPECT_EQ(o.out, "\nfile err" + c.tail) << (c.cursor ? c.cursor : "-");
        EXPECT_EQ(o.status, 40);
    }
    clear_env();
}

TEST(Abort, TextModeAlreadySetIsLeftAlone) {
    clear_env();
    Outcome o = run_child([] {
        // The text goes both to standard output and into text memory. Setting the mode again would
        // clear the screen, and the second "kept" would be lost.
        dos_puts("kept");
        std::atexit([] {
            const uint8_t* text = video_memory(0xB800);
            std::string first(reinterpret_cast<const char*>(text), 8);
            // Even offsets hold the characters, odd ones the attributes.
            std::string chars = {first[0], first[2], first[4], first[6]};
            sink_to_pipe(("|" + chars).c_str(), 5);
        });
        svcs_abort(20);
    });
    EXPECT_EQ(o.out, "kept|kept");
}

TEST(Abort, NormalEndChangesDirectoryAndChainsTheNamedProgram) {
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char dir[] = "/tmp/kestrion_chain_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string script = std::string(dir) + "/next";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Writes its arguments' count and working directory.
        std::fprintf(f, "#!/bin/sh\necho \"$# $(pwd)\" > \"%s/ran\"\nexit 0\n", dir);
        // Closed before any child starts, since a file still open for writing may be refused
        // execution.
        std::fclose(f);
        chmod(script.c_str(), 0755);
    }
    std::string ran = std::string(dir) + "/ran";
    struct {
        int16_t code;
        bool chains;
        int status;
    } cases[] = {{20, true, 0}, {0, true, 0}, {30, false, 30}, {255, false, 255}};
    for (auto c : cases) {
        clear_env();
        // Removes the previous case's file, so finding it afterwards proves that this case ran the
        // program.
        std::remove(ran.c_str());
        set_env("AB_CHDIR", dir);
        set_env("AB_CHAIN", script.c_str());
        Outcome o = run_child([&] {
            // Esc is queued for code 255, which waits for it.
            pc::key_byte(0x01);
            pc::key_byte(0x81);
            svcs_abort(c.code);
        });
        EXPECT_EQ(o.status, c.status) << c.code;
        std::FILE* f = std::fopen(ran.c_str(), "r");
        EXPECT_EQ(f != nullptr, c.chains) << c.code;
        if (f) {
            char line[512] = {};
            ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
            EXPECT_EQ(std::string(line), "0 " + std::string(dir) + "\n");
            std::fclose(f);
        }
    }
    // A chained program that cannot start: the end is still normal.
    clear_env();
    set_env("AB_CHDIR", "/no/such/dir");
    set_env("AB_CHAIN", "no-such-program-kestrion");
    Outcome o = run_child([] { svcs_abort(20); });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    clear_env();
    // The files go first, as rmdir removes only an empty directory.
    std::remove(ran.c_str());
    std::remove(script.c_str());
    rmdir(dir);
}

}  // namespace

// Drum loops: the thump table, the loop table, and the compiler of the loop
// language.  A loop is compiled in two passes over the same lines: the first
// finds its length and its thumps, the second fills the hit tracks, which
// are allocated in between.  Every error in a loop text ends the program
// with the message as clue and the line number as clue number.
#include "sound/rloop.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "sound/pbdig.h"
#include "sound/sequencer.h"
#include "svcs/abort.h"

// Turns loop texts into playable records. rloop_get first looks for a record of that name, then
// opens the library or a single file, moves the stream to the loop's text and passes it to
// rloop_cache, which runs both passes of one Compiler over it. While pass 2 reads the definitions,
// load_thump fills the shared thump table, so loops that name the same thump point to one block.
// The records own their hit tracks, while the thump table owns the thumps. rl_init must come
// first: until then the lookups return null and rloop_library does nothing.
rl_rloop* rl_rloops = nullptr;
rl_thump** rl_thumps = nullptr;
const char* rl_compiling = nullptr;

namespace {

constexpr int kLineMax = 255;      // a read takes at most 254 characters
constexpr int kLoopDepth = 10;
constexpr int64_t kLongest = 65535;  // steps a loop can have

// The record table doubles as the flag for the whole module, which works because rl_init ends the
// program if one of its allocations fails.
bool initialised() { return rl_rloops != nullptr; }

void* zeroed(uint32_t bytes) { return farcalloc(1, bytes); }

// Copies at most RL_NAME_MAX characters, zero-terminated.
void copy_name(char (&to)[20], const char* from) {
    // Clearing all 20 bytes first supplies the terminator, since at most 19 characters are copied
    // over them.
    std::memset(to, 0, sizeof to);
    const size_t n = std::strlen(from);
    std::memcpy(to, from, n < static_cast<size_t>(RL_NAME_MAX) ? n : RL_NAME_MAX);
}

[[noreturn]] void out_of_memory(const char* what) {
    svcs_clue(what);
    svcs_abort(10);
}

// Opens `name` for reading, else `name` with `suffix` appended.
std::FILE* open_either(const char* name, const char* suffix) {
    if (std::FILE* f = dos_fopen(name, "rb")) return f;
    char other[kLineMax + 16];
    const int n = std::snprintf(other, sizeof other, "%s%s", name, suffix);
    if (n < 0 || n >= static_cast<int>(sizeof other)) return nullptr;
    return dos_fopen(other, "rb");
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void cut_at_line_end(char* line) {
    if (char* p = std::strchr(line, '\r')) *p = 0;
    if (char* p = std::strchr(line, '\n')) *p = 0;
}

// The name of a "!beginrl NAME" line, or null for any other line.
const char* beginrl_name(char* line) {
    if (line[0] != '!' || dos_strnicmp(line + 1, "beginrl", 7) != 0) return nullptr;
    cut_at_line_end(line);
    const char* p = line + 8;
    while (*p == ' ') ++p;
    return p;
}

// A number read by atol's rules from column `col`, held to 32 bits.
int32_t number_at(const char* line, size_t col) {
    // A column past the end counts as 0, and so does one on the terminator: "!loop" is five
    // characters long, so reading from column 5 finds no digits and yields 0.
    if (std::strlen(line) < col) return 0;
    long v = std::strtol(line + col, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

struct Loop {
    bool fill;
    int32_t count;
    int64_t time;
    int32_t iteration;
    long position;  // of the line after "!loop"
    int32_t line;   // the number of the "!loop" line
};

// After a read that filled the whole buffer without reaching the line's
// end: reads the rest of the line and drops it.  True when the line held
// more than the buffer did (a line end of "\r\n" alone is no more).
bool drop_rest_of_line(std::FILE* f) {
    bool more = false;
    for (int c; (c = std::fgetc(f)) != EOF && c != '\n';)
        if (c != '\r') more = true;
    return more;
}

// One compilation: the record being built and the letter map, which keeps
// what pass 1 learnt (0 for a defined letter) until pass 2 maps each letter
// to its definition number.
class Compiler {
public:
    Compiler(std::FILE* f, rl_rloop* r) : file(f), rec(r) { std::memset(map, -1, sizeof map); }

    void pass(int which) {
        pass_no = which;
        time = 0;
        bar_mode = false;
        bar_len = 0;
        depth = 0;
        k = 0;
        line_no = 0;
        std::memset(defined_now, 0, sizeof defined_now);
        char line[kLineMax];
        while (std::fgets(line, sizeof line, file)) {
            ++line_no;
            if (line[0] == 0) continue;
            // A line is read whole, up to 254 characters; the steps of a
            // longer bar or track would be cut, so such a line is an error
            // (a longer comment is only cut).
            const size_t got = std::strlen(line);
            if (got == sizeof line - 1 && line[got - 1] != '\n' && drop_rest_of_line(file)) {
                const char* first = line + std::strspn(line, " \t\v\f");
                if (*first && std::strchr("!=_:/|", *first))
                    fail("line longer than 254 characters (a bar holds at most 252 steps)");
            }
            cut_at_line_end(line);
            char* text = line;
            while (*text && is_space(*text)) ++text;
            size_t n = std::strlen(text);
            while (n > 0 && is_space(text[n - 1])) text[--n] = 0;
            if (act(text)) break;
        }
        if (depth > 0) fail_here("loop without endloop");
        if (k == 0) fail_here("no thumps defined");
        if (length == 0) fail_here("no hits defined (len = 0)");
    }

    void allocate() {
        // Both narrowings fit: bar() refuses a length above 65535, and pass 1 refuses a repeated
        // letter, which holds k to the 62 possible letters.
        rec->length = static_cast<uint16_t>(length);
        rec->thump_count = static_cast<int16_t>(k);
        rec->thump_table = static_cast<rl_thump**>(zeroed(static_cast<uint32_t>(k * sizeof(rl_thump*))));
        if (!rec->thump_table) out_of_memory("thump_table");
        rec->hit_tracks = static_cast<uint8_t**>(zeroed(static_cast<uint32_t>(k * sizeof(uint8_t*))));
        if (!rec->hit_tracks) out_of_memory("hit track array");
        for (int i = 0; i < k; ++i) {
            // Each track gets one byte per step. Zeroed memory means "no hit", so steps that no
            // track line mentions need no further work.
            rec->hit_tracks[i] = static_cast<uint8_t*>(zeroed(static_cast<uint32_t>(length)));
            if (!rec->hit_tracks[i]) out_of_memory("individual hit track");
        }
    }

private:
    [[noreturn]] void fail(const char* message) {
        svcs_clue(message);
        // The line's number in the loop's text (a body read again keeps its
        // numbers), whole rather than as a 16-bit number.
        svcs_clue_num = static_cast<uint32_t>(line_no);
        svcs_abort(105);
    }
    // The end-of-pass errors leave the clue number as it was.
    [[noreturn]] void fail_here(const char* message) {
        svcs_clue(message);
        svcs_abort(105);
    }

    // Acts on one trimmed line; true when it ends the loop's text.
    bool act(char* line) {
        // The first character after trimming selects the kind of line, so indentation has no
        // effect.
        switch (line[0]) {
        case '!': return command(line);
        case '=': define(line); break;
        case '_': bar(line); break;
        case ':': single_track(line, false); break;
        case '/': single_track(line, true); break;
        case '|': multi_track(line); break;
        default: break;  // comments ('*', ';'), empty lines, anything else
        }
        return false;
    }

    bool command(char* line) {
        const char* word = line + 1;
        auto is = [&](const char* keyword) { return dos_strnicmp(word, keyword, std::strlen(keyword)) == 0; };
        if (is("reset")) {
            time = 0;
        } else if (is("period1")) {
            rec->period1 = static_cast<int16_t>(number_at(line, 8));
        } else if (is("period2")) {
            rec->period2 = static_cast<int16_t>(number_at(line, 8));
        } else if (is("seekper1")) {
            time = int64_t(number_at(line, 9)) * rec->period1;
        } else if (is("seekper2")) {
            time = int64_t(number_at(line, 9)) * rec->period2;
        } else if (is("seek")) {
            time = number_at(line, 5);
        } else if (is("rest")) {
            if (bar_mode) fail("cannot rest inside a bar");
            time += number_at(line, 5);
        } else if (is("loopfill")) {
            open_loop(true, 0);
        } else if (is("loop")) {
            open_loop(false, number_at(line, 5));
        } else if (is("endloop")) {
            end_loop();
        } else if (is("endrl")) {
            return true;
        } else if (is("reloop")) {
            rec->reloop = static_cast<uint16_t>(time);
        } else {
            char message[kLineMax + 16];
            std::snprintf(message, sizeof message, "unkn cmd: '%s'", line);
            fail(message);
        }
        return false;
    }

    void open_loop(bool fill, int32_t count) {
        if (depth == kLoopDepth) fail("loops nested deeper than 10");
        loops[depth++] = Loop{fill, count, time, 0, std::ftell(file), line_no};
    }

    void end_loop() {
        if (depth == 0) fail("endloop without loop");
        Loop& l = loops[depth - 1];
        if (time == l.time) {
            --depth;  // the body did not advance time: it ran once
            return;
        }
        l.time = time;
        bool again;
        if (l.fill) {
            again = time < length;
        } else {
            ++l.iteration;
            again = l.iteration < l.count;
        }
        if (!again) {
            --depth;
            return;
        }
        // A body that keeps moving time away from every step a loop can
        // have would repeat for ever.
        if (time > kLongest || time < -kLongest) fail("loop runs past step 65535");
        // The body is read again from the line after "!loop": its lines keep
        // their numbers in the file.
        std::fseek(file, l.position, SEEK_SET);
        line_no = l.line;
    }

    void define(const char* line) {
        // The form is "=X=name", with the letter in column 1 and the name from column 3. Text
        // after the first space or tab is ignored, so only the part before it is held to 19
        // characters.
        if (std::strlen(line) < 3 || line[2] != '=') fail("second '=' sign missing, lineno was ");
        // A definition closes an open bar without adding the bar's length to the time; only "_end"
        // does that.
        bar_mode = false;
        const int x = rl_letter_index(line[1]);
        if (x < 0) fail("thump letter must be A-Z, a-z or 0-9");
        const char* name = line + 3;
        if (std::strcspn(name, " \t") > static_cast<size_t>(RL_NAME_MAX)) fail("thump name longer than 19 characters");
        if (pass_no == 1) {
            if (map[x] >= 0) fail("duplicate thump letter used");
            map[x] = 0;
        } else {
            // Pass 2 reads a fill loop's body as often as the final length
            // asks, which may be more often than pass 1 did.
            if (defined_now[x] || k >= rec->thump_count) fail("duplicate thump letter used");
            defined_now[x] = true;
            rl_thump* t = load_thump(name);
            if (!t) fail("can't load thump");
            // Definitions are numbered in the order they are read, and that number is the index
            // shared by thump_table and hit_tracks.
            map[x] = static_cast<int8_t>(k);
            rec->thump_table[k] = t;
        }
        ++k;
    }

    void bar(const char* line) {
        if (std::strchr(line, '\t')) fail("bar line has tab characters");
        if (bar_mode) {
            if (dos_stricmp(line + 1, "end") != 0) fail("bar cmd (_) rec'd while in bar mode");
            bar_mode = false;
            time += bar_len;
            return;
        }
        if (line[1] != '_') fail("bar cmd: must be __ or _end");
        bar_mode = true;
        bar_len = static_cast<int32_t>(std::strlen(line + 2));
        if (time + bar_len > length) {
            if (pass_no == 2) fail("bar cmd: stretching!");
            if (time + bar_len > kLongest) fail("rloop longer than 65535 steps");
            length = time + bar_len;
        }
    }

    // The track text of a track line, checked against the bar.
    const char* track_of(const char* line, const char* tab_message) {
        if (std::strchr(line, '\t')) fail(tab_message);
        // Column 0 is the kind of line and column 1 the thump letter or hit level, so the steps
        // start in column 2, directly below those of the "__" line. The trimmed text must be as
        // long as the bar, so a pattern ending in rests needs visible characters such as '.' for
        // them.
        const char* track = std::strlen(line) >= 2 ? line + 2 : "";
        if (static_cast<int32_t>(std::strlen(track)) != bar_len) fail("track len mismatches bar len");
        return track;
    }

    // Step `i` of the current bar, or -1 when it lies outside the loop.
    int64_t step(int32_t i) const {
        // Seeks and rests take negative numbers, so a bar may begin before step 0. Steps outside
        // the loop are dropped one by one while the rest of the bar is still written.
        const int64_t t = time + i;
        return t >= 0 && t < length ? t : -1;
    }

    void single_track(const char* line, bool pitched) {
        const char* track = track_of(line, pitched ? "pitch-bent track line has tab characters"
                                                   : "single track line has tab characters");
        const int x = rl_letter_index(line[1]);
        // Pass 1 makes this check too, so a letter must be defined above the first single track
        // that uses it.
        if (x < 0 || map[x] < 0) fail("track uses undefined thump");
        if (pass_no == 1) return;
        uint8_t* hits = rec->hit_tracks[map[x]];
        for (int32_t i = 0; i < bar_len; ++i) {
            const int64_t t = step(i);
            if (t < 0) continue;
            const char c = track[i];
            uint8_t v = 0;
            if (pitched) {
                // Letters a to x map to hit values 5 to 28: 'a' gives 5, 'c' gives 7 and 'x' gives
                // 28, which is RL_HIT_PITCH23. Any other character is no hit.
                if (c >= 'a' && c <= 'x') v = static_cast<uint8_t>(RL_HIT_PITCH0 + (c - 'a'));
            } else {
                v = level_of(c);
            }
            // Zeros are written as well, so a single track replaces whatever earlier lines put on
            // these steps for the same thump.
            hits[t] = v;
        }
    }

    void multi_track(const char* line) {
        const char* track = track_of(line, "multi track line has tab characters");
        // One level applies to the whole line, and each character names the thump to strike on its
        // step. In a four-step bar "|<A..B" gives A a double hit on the first step and B one on
        // the last.
        const uint8_t v = level_of(line[1]);
        for (int32_t i = 0; i < bar_len; ++i) {
            const char c = track[i];
            // These characters leave the step untouched, unlike in a single track, so several
            // multi tracks can be laid over each other.
            if (c == '.' || c == ' ' || c == '?') continue;
            const int x = rl_letter_index(c);
            if (x < 0) fail("track mentions undefined thump");
            // A valid letter without a definition is skipped here, whereas a character that is no
            // thump letter ends the program in either pass.
            if (map[x] < 0 || pass_no == 1) continue;
            const int64_t t = step(i);
            if (t >= 0) rec->hit_tracks[map[x]][t] = v;
        }
    }

    static uint8_t level_of(char c) {
        switch (c) {
        case '*': return RL_HIT_NORMAL;
        case '<': return RL_HIT_DOUBLE;
        case '>': return RL_HIT_HALF;
        default: return 0;
        }
    }

    std::FILE* file;
    rl_rloop* rec;
    // Indexed by rl_letter_index, whose results run from 0 to 61. A value of -1 marks a letter
    // that has not been defined.
    int8_t map[64];
    bool defined_now[64] = {};
    int pass_no = 1;
    int64_t time = 0;
    // Kept in 64 bits, like `time`, so that sums can be compared with the limit before they are
    // narrowed for the record.
    int64_t length = 0;
    bool bar_mode = false;
    int32_t bar_len = 0;
    Loop loops[kLoopDepth] = {};
    int depth = 0;
    int k = 0;
    int32_t line_no = 0;
};

}  // namespace

int rl_letter_index(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
    if (c >= '0' && c <= '9') return 52 + (c - '0');
    return -1;
}

void rl_init() {
    if (initialised()) return;
    rl_rloops = static_cast<rl_rloop*>(zeroed(RL_RLOOPS * sizeof(rl_rloop)));
    if (!rl_rloops) out_of_memory("rl_rloops");
    rl_thumps = static_cast<rl_thump**>(zeroed(RL_THUMPS * sizeof(rl_thump*)));
    if (!rl_thumps) out_of_memory("rl_thumps");
    rl_counters = static_cast<rl_counter*>(zeroed(RL_COUNTERS * sizeof(rl_counter)));
    if (!rl_counters) out_of_memory("rl_counters");
    sequencer_reset();
}

rl_thump* load_thump(const char* name_in) {
    if (!initialised()) return nullptr;
    long wanted = -1;
    if (name_in[0] == '@') {
        wanted = number_at(name_in, 1);
    }
    char name[kLineMax + 1];
    std::snprintf(name, sizeof name, "%s", name_in);
    if (char* p = std::strchr(name, ' ')) *p = 0;
    if (char* p = std::strchr(name, '\t')) *p = 0;

    int slot = 0;
    for (int i = 0; i < RL_THUMPS; ++i) {
        rl_thump* t = rl_thumps[i];
        if (!t) {
            slot = i;
            continue;
        }
        if (t->atnum == wanted || dos_stricmp(t->name, name) == 0) return t;
    }
    if (rl_thumps[slot]) return rl_thumps[0];  // the table is full

    if (name[0] == '@') {
        rl_thump* t = static_cast<rl_thump*>(zeroed(RL_THUMP_HEADER));
        if (!t) return rl_thumps[0];
        copy_name(t->name, name);
        t->atnum = static_cast<uint16_t>(wanted);
        rl_thumps[slot] = t;
        return t;
    }

    std::FILE* f = open_either(name, ".22k");
    if (!f) return rl_thumps[0];
    std::fseek(f, 0, SEEK_END);
    const long size_on_disk = std::ftell(f);
    std::rewind(f);
    const uint32_t size = size_on_disk <= 0 ? 0
                          : static_cast<unsigned long>(size_on_disk) < RL_THUMP_MAX
                              ? static_cast<uint32_t>(size_on_disk)
                              : RL_THUMP_MAX;
    rl_thump* t = static_cast<rl_thump*>(zeroed(RL_THUMP_HEADER + size));
    if (!t) {
        std::fclose(f);
        return rl_thumps[0];
    }
    copy_name(t->name, name);
    // A file that shrank since its length was taken gives what it holds.
    t->length = static_cast<uint32_t>(std::fread(rl_thump_data(t), 1, size, f));
    std::fclose(f);
    pcm_to_signed(reinterpret_cast<uint8_t*>(rl_thump_data(t)), t->length);
    rl_thumps[slot] = t;
    return t;
}

rl_rloop* rloop_cache(std::FILE* file, const char* name_in) {
    if (!initialised()) return nullptr;
    char name[kLineMax + 1];
    std::snprintf(name, sizeof name, "%s", name_in);
    rl_rloop* rec = nullptr;
    for (int i = 0; i < RL_RLOOPS && !rec; ++i)
        if (rl_rloops[i].name[0] == 0) rec = &rl_rloops[i];
    if (!rec) {
        char clue[kLineMax + 64];
        std::snprintf(clue, sizeof clue, "more than %d loops: no room for '%s'", RL_RLOOPS, name);
        svcs_clue(clue);
        svcs_abort(10);  // the table is full: the code of an exhausted table
    }
    if (!file) {
        svcs_clue(name);
        svcs_abort(30);
    }
    // A longer name could never be found again by the name it was asked by.
    if (name[0] == 0 || std::strlen(name) > static_cast<size_t>(RL_NAME_MAX)) {
        svcs_clue(name[0] ? "rloop name longer than 19 characters" : "rloop without a name");
        svcs_abort(105);
    }
    const long start = std::ftell(file);
    copy_name(rec->name, name);
    rec->length = 0;
    rec->period1 = 16;
    rec->period2 = 64;
    rec->thump_count = 0;
    rec->reloop = 0;
    rec->thump_table = nullptr;
    rec->hit_tracks = nullptr;

    rl_compiling = rec->name;
    Compiler compiler(file, rec);
    compiler.pass(1);
    compiler.allocate();
    std::fseek(file, start, SEEK_SET);
    compiler.pass(2);
    rl_compiling = nullptr;
    return rec;
}

rl_rloop* rloop_get(const char* name) {
    if (!initialised()) return nullptr;
    for (int i = 0; i < RL_RLOOPS; ++i)
        if (rl_rloops[i].name[0] != 0 && dos_stricmp(rl_rloops[i].name, name) == 0) return &rl_rloops[i];

    std::FILE* f = nullptr;
    if (const char* library = rl_sequencer.library) {
        f = open_either(library, ".drl");
        if (!f) {
            svcs_clue(name);
            svcs_abort(30);
        }
        skip_text_header(f);
        char line[kLineMax];
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) {
            const char* loop = beginrl_name(line);
            found = loop && dos_stricmp(loop, name) == 0;
        }
        if (!found) {
            std::fclose(f);
            char clue[2 * kLineMax + 32];
            std::snprintf(clue, sizeof clue, "rl: '%s' not in '%s'", name, library);
            svcs_clue(clue);
            svcs_abort(105);
        }
    } else {
        f = open_either(name, ".rl");
        if (!f) {
            svcs_clue(name);
            svcs_abort(30);
        }
        skip_text_header(f);
    }
    rl_rloop* rec = rloop_cache(f, name);
    std::fclose(f);
    return rec;
}

void rloop_library(const char* name, int16_t preload) {
    if (!initialised()) return;
    // The old string is released before `name` is read, so the caller must not pass the current
    // library pointer back in. If the copy cannot be allocated the library stays null, and
    // rloop_get looks for single files instead.
    farfree(rl_sequencer.library);
    rl_sequencer.library = nullptr;
    const size_t n = std::strlen(name) + 1;
    if (char* copy = static_cast<char*>(farmalloc(static_cast<uint32_t>(n)))) {
        std::memcpy(copy, name, n);
        rl_sequencer.library = copy;
    }
    if (preload == 0) return;
    std::FILE* f = open_either(name, ".drl");
    if (!f) return;
    skip_text_header(f);
    char line[kLineMax];
    while (std::fgets(line, sizeof line, f)) {
        const char* loop = beginrl_name(line);
        // A nameless entry is passed over here, because rloop_cache would end the program on it.
        if (loop && *loop) {
            char loop_name[kLineMax];
            std::snprintf(loop_name, sizeof loop_name, "%s", loop);
            rloop_cache(f, loop_name);
        }
    }
    std::fclose(f);
}

void rl_reset_state() {
    if (rl_rloops) {
        for (int i = 0; i < RL_RLOOPS; ++i) {
            rl_rloop& r = rl_rloops[i];
            for (int k = 0; r.hit_tracks && k < r.thump_count; ++k) farfree(r.hit_tracks[k]);
            farfree(r.hit_tracks);
            // Only the pointer array is freed here: the thumps may be shared between loops and are
            // released once, from rl_thumps, below.
            farfree(r.thump_table);
        }
    }
    if (rl_thumps)
        for (int i = 0; i < RL_THUMPS; ++i) farfree(rl_thumps[i]);
    farfree(rl_rloops);
    farfree(rl_thumps);
    farfree(rl_counters);
    farfree(rl_sequencer.library);
    rl_rloops = nullptr;
    rl_thumps = nullptr;
    rl_counters = nullptr;
    rl_compiling = nullptr;
    rl_sequencer = rl_sequencer_state{};
}

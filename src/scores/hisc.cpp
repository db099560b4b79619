#include "scores/hisc.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/debug.h"
#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "world/random.h"

static_assert(std::endian::native == std::endian::little,
              "score records are stored as they lie in memory");

HiscRecord* hisc_table = nullptr;
bool hisc_ready = false;
uint32_t hisc_games_played = 0;
uint32_t hisc_avg = 0;
uint32_t hisc_last_score = 0;
uint16_t hisc_last_wave = 0;
bool hisc_wave_column = false;

const char* hisc_title = nullptr;
uint32_t hisc_first_score = 10000;
uint32_t hisc_decrement = 1000;
uint32_t hisc_minimum = 500;
const char* hisc_filename = nullptr;

namespace {

// The score file was there but could not be read: it is never replaced.
bool keep_file = false;

// Other copies of the game may share the folder and save the same file.  A
// save holds the file's lock, reads the file again and, when another copy
// changed it since this one last read or wrote it, takes that table and puts
// into it what this copy added meanwhile: its new entries and its games.
// Those stay pending until a save has written them.
HiscRecord pending_entries[HISC_COUNT];
int pending_count = 0;
uint32_t pending_games = 0;
// The file as this copy last read or wrote it (seen_size bytes; none when
// it was absent), to tell whether another copy has changed it.
uint8_t seen_image[HISC_FILE_SIZE];
size_t seen_size = 0;
bool seen_file = false;
// A failed save was reported; the next ones are not, until one succeeds.
bool failure_reported = false;

// How long a save waits for another copy's save to finish (milliseconds of
// the host's time).  A save holds the lock for one read and one write.
constexpr unsigned LOCK_WAIT_MS = 3000;

// The scrambling key of the score file.  These eight values are part of the
// file format: every score file ever written depends on them, so they must
// never change.
constexpr uint8_t SCRAMBLE_START = 0xA7;
constexpr uint16_t SCRAMBLE_STEPS[7] = {0x3B1D, 0x0C65, 0x1F93, 0x2761, 0x0E4F, 0x3397, 0x15A9};

constexpr char SIG_SCRAMBLED[8] = {'E', 'N', 'C', 'H', 'I', 'S', 'C', 0x1A};
constexpr char SIG_PLAIN[8] = {'Z', 'A', 'M', 'H', 'I', 'S', 'C', 0x1A};

constexpr size_t TABLE_BYTES = HISC_COUNT * sizeof(HiscRecord);

uint32_t now() { return static_cast<uint32_t>(dos_time()); }

const char* file_name() { return hisc_filename ? hisc_filename : "kestrion.dat"; }

void blank_record(HiscRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.time = now();
    r.wave = 1;
}

// Control characters become blanks and bytes above 127 become 127, up to the
// first zero; the field's last byte is always a terminator, so a damaged file
// can never leave a text without one.
void clean_text(char* field, size_t size) {
    field[size - 1] = 0;
    for (size_t i = 0; i + 1 < size && field[i]; ++i) {
        uint8_t c = static_cast<uint8_t>(field[i]);
        if (c < 32) c = 32;
        if (c > 127) c = 127;
        field[i] = static_cast<char>(c);
    }
}

void build_default_table() {
    uint32_t s = hisc_first_score;
    for (int i = 0; i < HISC_COUNT; ++i) {
        blank_record(hisc_table[i]);
        hisc_table[i].score = s;
        // Decrease by the decrement, never below the minimum (and never
        // round past zero).
        if (s >= hisc_minimum + hisc_decrement && s - hisc_decrement >= hisc_minimum) {
            s -= hisc_decrement;
        } else {
            s = hisc_minimum;
        }
    }
}

void sort_table() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int n = HISC_COUNT - 2; n >= 0; --n) {
            if (hisc_table[n + 1].score > hisc_table[n].score) {
                HiscRecord t = hisc_table[n];
                hisc_table[n] = hisc_table[n + 1];
                hisc_table[n + 1] = t;
                swapped = true;
            }
        }
    }
}

// The file as it is read and as it is saved.
uint8_t file_image[HISC_FILE_SIZE];

// Fills the table from the `size` bytes of a score file in `file_image`:
// the scrambled layout after its signature, or the older plain layouts.
void parse_file(size_t size) {
    size_t at = 0;
    // As a read of the file: a read cut short by the end takes what is left.
    auto take = [&](void* out, size_t n) {
        if (size - at < n) {
            at = size;
            return false;
        }
        std::memcpy(out, file_image + at, n);
        at += n;
        return true;
    };
    bool scrambled = false;
    if (size >= 8 && std::memcmp(file_image, SIG_PLAIN, 8) == 0) {
        at = 8;
    } else if (size >= 8 && std::memcmp(file_image, SIG_SCRAMBLED, 8) == 0) {
        at = 8;
        scrambled = true;
    }
    std::memset(hisc_table, 0, TABLE_BYTES);
    const size_t record = scrambled ? sizeof(HiscRecord) : HISC_OLD_RECORD;
    int filled = 0;
    // A record cut short by the end of the file does not count.
    while (filled < HISC_COUNT && take(&hisc_table[filled], record)) {
        if (scrambled) hisc_scramble(&hisc_table[filled]);
        ++filled;
    }
    if (filled < HISC_COUNT) std::memset(&hisc_table[filled], 0, sizeof(HiscRecord));
    uint32_t a = 0, b = 0;
    if (!take(&a, 4) || !take(&b, 4) || a != b) a = 0;
    hisc_games_played = a;
    for (int i = filled; i < HISC_COUNT; ++i) blank_record(hisc_table[i]);
}

}  // namespace

void hisc_scramble(HiscRecord* record) {
    uint8_t* p = reinterpret_cast<uint8_t*>(record);
    uint8_t key = SCRAMBLE_START;
    for (size_t i = 0; i < sizeof(HiscRecord); ++i) {
        p[i] ^= key;
        key = static_cast<uint8_t>(key + SCRAMBLE_STEPS[i % 7]);
    }
}

uint32_t hisc_average() {
    uint32_t sum = 0;
    if (hisc_table) {
        for (int i = 0; i < HISC_COUNT; ++i) sum += hisc_table[i].score;
    }
    hisc_avg = sum / HISC_COUNT;
    return hisc_avg;
}

namespace {

void clean_table() {
    for (int i = 0; i < HISC_COUNT; ++i) {
        HiscRecord& r = hisc_table[i];
        clean_text(r.name, sizeof r.name);
        clean_text(r.extra, sizeof r.extra);
        clean_text(r.user, sizeof r.user);
        r.reserved[sizeof r.reserved - 1] = 0;
    }
}

// Puts an entry into the table the way the game enters one: in the last
// place when it scores more than the record there, then sorted.
void enter_into_table(const HiscRecord& entry) {
    if (entry.score > hisc_table[HISC_COUNT - 1].score) hisc_table[HISC_COUNT - 1] = entry;
    sort_table();
}

// What this copy added and has not saved yet, into the table just read.
void apply_pending() {
    for (int i = 0; i < pending_count; ++i) enter_into_table(pending_entries[i]);
    hisc_games_played += pending_games;
}

enum class Read { Absent, Unreadable, Got };

// Reads the score file whole into file_image (its size in `got`).
Read read_file(size_t& got) {
    FILE* f = dos_open_saved(file_name(), keep_file);
    if (!f && keep_file) {
        dbg_file_kept(file_name(), errno);
        return Read::Unreadable;
    }
    if (!f) return Read::Absent;
    got = std::fread(file_image, 1, sizeof file_image, f);
    keep_file = std::ferror(f) != 0;
    if (keep_file) dbg_file_kept(file_name(), 0);
    std::fclose(f);
    return keep_file ? Read::Unreadable : Read::Got;
}

void remember_file(const uint8_t* image, size_t size) {
    std::memcpy(seen_image, image, size);
    seen_size = size;
    seen_file = true;
}

// The table becomes the one in file_image, with this copy's pending
// additions.
void take_file(size_t got) {
    remember_file(file_image, got);
    parse_file(got);
    clean_table();
    apply_pending();
}

// Says once, on standard error and in the debug log, that the score file
// could not be saved.
void report_unsaved(const char* why) {
    if (failure_reported) return;
    failure_reported = true;
    cfg_report_unsaved(file_name(), why);
}

// Writes the table to the file under its lock, merged first with what
// another copy saved since this one last read or wrote the file.
void save_shared() {
    const int lock = dos_lock_saved(file_name(), LOCK_WAIT_MS);
    if (lock < 0 && errno == EAGAIN) {
        dbg_printf("%s: lock held by another copy for %u ms; gave up\n", file_name(), LOCK_WAIT_MS);
        report_unsaved("another copy of the game kept it locked");
        return;
    }
    // A lock file that cannot be made (a folder this copy may not write)
    // does not stop the save; writing the file says whether it can be saved.
    if (lock < 0) dbg_printf("%s: no lock (%s)\n", file_name(), std::strerror(errno));
    size_t got = 0;
    const Read read = read_file(got);
    if (read == Read::Unreadable) {
        dos_unlock_saved(lock);
        report_unsaved("it could not be read again");
        return;
    }
    if (read == Read::Got && (!seen_file || got != seen_size || std::memcmp(file_image, seen_image, got) != 0)) {
        take_file(got);
    }
    sort_table();
    uint8_t* image = file_image;
    std::memcpy(image, SIG_SCRAMBLED, 8);
    HiscRecord* out = reinterpret_cast<HiscRecord*>(image + 8);
    std::memcpy(out, hisc_table, TABLE_BYTES);
    for (int i = 0; i < HISC_COUNT; ++i) hisc_scramble(&out[i]);
    std::memcpy(image + 8 + TABLE_BYTES, &hisc_games_played, 4);
    std::memcpy(image + 12 + TABLE_BYTES, &hisc_games_played, 4);
    if (dos_replace(file_name(), image, HISC_FILE_SIZE)) {
        remember_file(image, HISC_FILE_SIZE);
        pending_count = 0;
        pending_games = 0;
        failure_reported = false;
    } else {
        report_unsaved(std::strerror(errno));
    }
    dos_unlock_saved(lock);
}

}  // namespace

uint32_t hisc_load() {
    if (!hisc_table) return 0;  // nothing to load into before hisc_init
    kbd_poll(12);
    // The file is read whole before the table is touched, so that a read
    // error leaves the table in memory as it was.
    size_t got = 0;
    switch (read_file(got)) {
    case Read::Unreadable:
        // The table in memory stays (the defaults before the first load).
        if (!hisc_ready) build_default_table();
        break;
    case Read::Absent:
        seen_file = false;
        build_default_table();
        apply_pending();
        hisc_save();
        break;
    case Read::Got: take_file(got); break;
    }
    kbd_poll(12);
    clean_table();
    return hisc_average();
}

uint32_t hisc_save() {
    if (!hisc_table) return 0;
    sort_table();
    kbd_poll(12);
    // The whole file is put together first and then replaces the old one in
    // a single step, so an interrupted save never loses the table on disk.
    if (!keep_file) save_shared();
    kbd_poll(12);
    return hisc_average();
}

void hisc_count_game() {
    ++hisc_games_played;
    ++pending_games;
}

void hisc_enter(const HiscRecord& entry) {
    hisc_table[HISC_COUNT - 1] = entry;
    // Kept until a save has written it; when more are waiting than the table
    // holds, the lowest of them could never enter it.
    if (pending_count < HISC_COUNT) {
        pending_entries[pending_count++] = entry;
    } else {
        int lowest = 0;
        for (int i = 1; i < HISC_COUNT; ++i)
            if (pending_entries[i].score < pending_entries[lowest].score) lowest = i;
        if (entry.score > pending_entries[lowest].score) pending_entries[lowest] = entry;
    }
}

void hisc_put_text(char* field, const char* text, uint16_t size) {
    if (!field || size == 0) return;
    if (!text) text = "";
    size_t len = std::strlen(text);
    if (len >= size) {
        std::memcpy(field, text, size - 1u);
        field[size - 1] = 0;
        return;
    }
    std::memcpy(field, text, len + 1);
    for (size_t i = len + 1; i < size; ++i) field[i] = static_cast<char>(random_rand() & 0xFF);
}

const char* hisc_user_id() {
    static const char* const names[] = {"MAIL_NAME", "USER", "USERID", "UID", "NETID"};
    for (const char* n : names) {
        const char* v = dos_getenv(n);
        if (v) return v;
    }
    return "<No ID>";
}

void hisc_init() {
    if (!hisc_table) {
        hisc_table = static_cast<HiscRecord*>(farcalloc(HISC_COUNT, sizeof(HiscRecord)));
        if (!hisc_table) {
            svcs_clue("hiscs");
            svcs_abort(10);
        }
    }
    if (!hisc_filename) hisc_filename = "kestrion.dat";
    hisc_load();
    hisc_ready = true;
    hisc_wave_column = true;
}

void hisc_reset_state() {
    keep_file = false;
    pending_count = 0;
    pending_games = 0;
    seen_size = 0;
    seen_file = false;
    failure_reported = false;
    farfree(hisc_table);
    hisc_table = nullptr;
    hisc_ready = false;
    hisc_games_played = 0;
    hisc_avg = 0;
    hisc_last_score = 0;
    hisc_last_wave = 0;
    hisc_wave_column = false;
}

#include "scores/hisc.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

uint32_t hisc_load() {
    if (!hisc_table) return 0;  // nothing to load into before hisc_init
    kbd_poll(12);
    FILE* f = dos_open_saved(file_name(), keep_file);
    if (!f && keep_file) {
        dbg_file_kept(file_name(), errno);
        // The table in memory stays (the defaults before the first load).
        if (!hisc_ready) build_default_table();
    } else if (!f) {
        build_default_table();
        hisc_save();
    } else {
        // The file is read whole before the table is touched, so that a read
        // error leaves the table in memory as it was.
        const size_t got = std::fread(file_image, 1, sizeof file_image, f);
        keep_file = std::ferror(f) != 0;
        if (keep_file) dbg_file_kept(file_name(), 0);
        std::fclose(f);
        if (keep_file) {
            if (!hisc_ready) build_default_table();
        } else {
            parse_file(got);
        }
    }
    kbd_poll(12);
    for (int i = 0; i < HISC_COUNT; ++i) {
        HiscRecord& r = hisc_table[i];
        clean_text(r.name, sizeof r.name);
        clean_text(r.extra, sizeof r.extra);
        clean_text(r.user, sizeof r.user);
        r.reserved[sizeof r.reserved - 1] = 0;
    }
    return hisc_average();
}

uint32_t hisc_save() {
    if (!hisc_table) return 0;
    sort_table();
    kbd_poll(12);
    // The whole file is put together first and then replaces the old one in
    // a single step, so an interrupted save never loses the table on disk.
    uint8_t* image = file_image;
    std::memcpy(image, SIG_SCRAMBLED, 8);
    HiscRecord* out = reinterpret_cast<HiscRecord*>(image + 8);
    std::memcpy(out, hisc_table, TABLE_BYTES);
    for (int i = 0; i < HISC_COUNT; ++i) hisc_scramble(&out[i]);
    std::memcpy(image + 8 + TABLE_BYTES, &hisc_games_played, 4);
    std::memcpy(image + 12 + TABLE_BYTES, &hisc_games_played, 4);
    if (!keep_file) dos_replace(file_name(), image, HISC_FILE_SIZE);
    kbd_poll(12);
    return hisc_average();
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
    farfree(hisc_table);
    hisc_table = nullptr;
    hisc_ready = false;
    hisc_games_played = 0;
    hisc_avg = 0;
    hisc_last_score = 0;
    hisc_last_wave = 0;
    hisc_wave_column = false;
}

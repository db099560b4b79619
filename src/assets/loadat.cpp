// Shape archives.  The index is read twice: once for the highest @-number,
// once for the offsets; the data file stays open for the shapes.

#include "assets/loadat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/db.h"
#include "pc/dos.h"
#include "svcs/abort.h"

// Fetches shapes by @-number from a pair of files, a text index (.gsk) and a data file (.gso).
// loadat opens the pair and fills this table with one file offset per number, 0 meaning no shape;
// the lookup, scan and load functions then work from the table until loadat_close. The state is
// module-wide, so one archive is open at a time and opening another closes it. artlist_load goes
// through the whole sequence and leaves the shapes in memory, independent of the files.
uint32_t* loadat_fileoffsets = nullptr;

namespace {

std::FILE* data_file = nullptr;
uint8_t header[32];
uint16_t count = 0;  // highest @-number + 1
int32_t cursor = 0;

// A nonzero header byte here means that four hotspot bytes stand in front of the size words of
// each shape.
constexpr int kHotspotByte = 6;

[[noreturn]] void fail(int16_t code, const char* clue) {
    svcs_clue(clue);
    svcs_abort(code);
}

// The @-number of an index line and where it stands; false for a line
// without "@".
bool line_number(const char* line, const char** at, int16_t* num) {
    *at = std::strchr(line, '@');
    if (*at == nullptr) return false;
    *num = static_cast<int16_t>(std::atoi(*at + 1));
    // A line holding "@12:3456" gives 12, since atoi stops at the colon.
    return true;
}

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void loadat_close() {
    farfree(loadat_fileoffsets);
    loadat_fileoffsets = nullptr;
    if (data_file != nullptr) std::fclose(data_file);
    data_file = nullptr;
    // Without this, a data file too short to hold the flag byte would take over the previous
    // archive's hotspot setting.
    std::memset(header, 0, sizeof header);
    count = 0;
    cursor = 0;
}

bool loadat_hotspots() { return header[kHotspotByte] != 0; }

void loadat(const char* name) {
    loadat_close();
    std::string base = name != nullptr ? name : "";
    // The name is cut at its first dot, so "art.gsk" and "art" open the same pair.
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    const std::string index_name = base + ".gsk", data_name = base + ".gso";

    std::FILE* index = dos_fopen(index_name.c_str(), "rb");
    if (index == nullptr) fail(30, index_name.c_str());
    skip_text_header(index);
    data_file = dos_fopen(data_name.c_str(), "rb");
    if (data_file == nullptr) {
        std::fclose(index);
        fail(30, data_name.c_str());
    }
    uint8_t n_bytes[2] = {0, 0};
    if (std::fread(n_bytes, 1, 2, data_file) == 2) {
        // A header block longer than the 32 bytes kept is not valid; only
        // its first 32 bytes are read.
        const uint16_t n = le16(n_bytes);
        const size_t got = std::fread(header, 1, n < sizeof header ? n : sizeof header, data_file);
        (void)got;
    }

    // Negative @-numbers name no shape: they are passed over in both passes.
    char line[100];
    int32_t highest = -1;
    while (std::fgets(line, 99, index) != nullptr) {
        const char* at;
        int16_t num;
        // One past the highest number is kept: lines numbered 3, 7 and 5 give 4, 8 and still 8.
        if (line_number(line, &at, &num) && num >= 0 && num >= highest) highest = num + 1;
    }
    if (highest == -1) {
        std::fclose(index);
        fail(105, "loadat: opened file without @-numbered shapes");
    }
    count = uint16_t(highest);
    loadat_fileoffsets = static_cast<uint32_t*>(farcalloc(uint32_t(count), sizeof(uint32_t)));
    if (loadat_fileoffsets == nullptr) {
        std::fclose(index);
        fail(10, "loadat_fileoffsets");
    }

    // The first pass ran to the end of the index; this call brings it back to the entries.
    skip_text_header(index);
    while (std::fgets(line, 99, index) != nullptr) {
        const char* at;
        int16_t num;
        if (!line_number(line, &at, &num) || num < 0) continue;
        const char* colon = std::strchr(at, ':');
        if (colon == nullptr) {
            std::fclose(index);
            fail(105, "ill-formed GSK file: missing colon");
        }
        if (loadat_fileoffsets[num] != 0) {
            char clue[48];
            std::snprintf(clue, sizeof clue, "duplicate @-number:  %u", unsigned(uint16_t(num)));
            std::fclose(index);
            fail(105, clue);
        }
        loadat_fileoffsets[num] = static_cast<uint32_t>(std::atol(colon + 1));
    }
    std::fclose(index);
}

bool loadat_exists(int16_t num) {
    return loadat_fileoffsets != nullptr && num >= 0 && num < count && loadat_fileoffsets[num] != 0;
}

uint16_t loadat_count() { return count; }

void loadat_loadnum(int16_t num, uint8_t** out) {
    if (loadat_fileoffsets == nullptr) fail(105, "loadat_loadnum: open not called first");
    if (!loadat_exists(num)) {
        char clue[48];
        std::snprintf(clue, sizeof clue, "loadat_loadnum: undef @-number: %u", unsigned(uint16_t(num)));
        fail(105, clue);
    }
    const long offset = long(loadat_fileoffsets[num]);
    const bool hot = loadat_hotspots();
    uint8_t size_words[4] = {0, 0, 0, 0};
    // With hotspots the size words come after four other bytes, which are skipped for now and read
    // with the whole shape below.
    std::fseek(data_file, offset + (hot ? 4 : 0), SEEK_SET);
    const size_t got = std::fread(size_words, 1, 4, data_file);
    (void)got;  // read errors in the data file are not checked
    // The block always holds what its words describe, however large (the
    // sizes are worked out in 32 bits); what the file lacks reads as 0.
    const uint32_t size = uint32_t(le16(size_words)) * le16(size_words + 2) + (hot ? 8 : 4);
    // Size words 20 and 10 make a block of 204 bytes, or 208 with hotspots. The caller owns it and
    // releases it with farfree, as artlist_free does.
    uint8_t* shape = static_cast<uint8_t*>(farcalloc(1, size));
    if (shape == nullptr) fail(10, "loadat_loadnum(): newshape");
    std::fseek(data_file, offset, SEEK_SET);
    const size_t read = std::fread(shape, 1, size, data_file);
    (void)read;
    // Puts back the words the block was sized from, in case the second read fell short, so that
    // the two agree.
    std::memcpy(shape + (hot ? 4 : 0), size_words, 4);
    *out = shape;
}

int16_t loadat_findfirst(int16_t* out) {
    cursor = 0;
    return loadat_findnext(out);
}

int16_t loadat_findnext(int16_t* out) {
    if (loadat_fileoffsets == nullptr) fail(105, "loadat_findnext: open not called first");
    // Numbers come out in ascending order. Loading a shape does not move the cursor, so
    // artlist_load can call loadat_loadnum between steps.
    while (cursor < count) {
        const int32_t num = cursor++;
        if (loadat_fileoffsets[num] != 0) {
            *out = int16_t(num);
            return 0;
        }
    }
    *out = -1;
    return 1;
}

void artlist_load(const char* name, artlist* list) {
    // A list has to start with loaded at 0, or go through artlist_free, before it can be filled.
    if (list->loaded != 0) fail(105, "artlist already loaded");
    loadat(name);
    list->hotspot = loadat_hotspots() ? 1 : 0;
    list->count = loadat_count();
    list->shapes = static_cast<uint8_t**>(farcalloc(list->count, sizeof(uint8_t*)));
    if (list->shapes == nullptr) fail(10, "galp->shapes");
    int16_t num;
    for (int16_t r = loadat_findfirst(&num); r == 0; r = loadat_findnext(&num)) {
        loadat_loadnum(num, &list->shapes[num]);
        if (list->hotspot != 0) {
            uint8_t* s = list->shapes[num];
            const uint16_t w = le16(s + 4), h = le16(s + 6);
            // The hotspot read from the file is replaced by the centre, low byte first: a size
            // word of 600 gives 300, written as 44 and 1.
            s[0] = uint8_t(w / 2);
            s[1] = uint8_t((w / 2) >> 8);
            s[2] = uint8_t(h / 2);
            s[3] = uint8_t((h / 2) >> 8);
        }
    }
    loadat_close();
    list->loaded = 1;
}

uint8_t* artlist_get(const artlist* list, int16_t num) {
    if (list == nullptr || list->shapes == nullptr || list->count == 0) return nullptr;
    // An unknown or negative number falls back to shape 0, which is itself null when the archive
    // has no number 0.
    if (num >= 0 && uint16_t(num) < list->count && list->shapes[num] != nullptr) return list->shapes[num];
    return list->shapes[0];
}

void artlist_free(artlist* list) {
    if (list == nullptr || list->loaded == 0) return;
    // Clearing this makes a second call do nothing and lets artlist_load fill the list again.
    list->loaded = 0;
    for (uint16_t i = 0; i < list->count; ++i) farfree(list->shapes[i]);
    farfree(list->shapes);
    list->shapes = nullptr;
}

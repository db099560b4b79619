// Resource database: a text index (.dbk) and a data file (.dbo).  Loading
// places the items in expanded memory and/or on the far heap, highest
// priority first and shortest first within a priority, decodes them, and
// leaves them reachable through db_lock / db_unlock.
#include "assets/db.h"

#include <cstdlib>
#include <cstring>

#include "assets/emm.h"
#include "pc/dos.h"
#include "svcs/abort.h"

namespace {

constexpr uint32_t kPage = EMM_PAGE_BYTES;
constexpr uint32_t kReserve = 64000;     // conventional memory kept free
constexpr uint32_t kBlockMax = 65500;    // largest conventional item
constexpr uint32_t kSelectMax = 1000000; // longer items are never placed
constexpr int kLineMax = 254;

// The placement priority of the pass under way (loading only).
uint8_t placement_priority;

// Control does not come back to the caller, which is why callers use a pointer straight after
// testing it.
[[noreturn]] void fail(int16_t code, const char* text) {
    svcs_clue(text);
    svcs_abort(code);
}

// strtol-style decimal: blanks, optional sign, digits up to the first other
// character; no digits reads 0.
long read_number(const char* s) { return std::strtol(s, nullptr, 10); }

// One index line of at most 254 characters, cut at its first CR or LF.
// False at the end of the file.
bool read_line(std::FILE* f, char* line) {
    // fgets is given 255, so it stores at most 254 characters and a NUL. A longer line comes out
    // in pieces, the next call carrying on where this one stopped.
    if (!std::fgets(line, kLineMax + 1, f)) return false;
    line[std::strcspn(line, "\r\n")] = 0;
    return true;
}

// Passes over empty lines and lines that start with 0x1A, the DOS end-of-file mark; reading goes
// on after them.
bool skip_line(const char* line) { return line[0] == 0 || line[0] == 0x1A; }

// Checks of both passes: a comma, then '@' and the number.  Returns the
// @-number; `comma` is the first comma of the line.
uint16_t parse_key(char* line, char** comma) {
    char* c = std::strchr(line, ',');
    if (!c) fail(140, line);
    if (c[1] != '@') fail(140, "no @");
    *comma = c;
    // The number ends at the next comma, so "kick,@12,4096" gives 12. The cast keeps the low 16
    // bits, so the result is within 0..65535 whatever the text says.
    return static_cast<uint16_t>(read_number(c + 2));
}

// Where a lock's length goes: the caller's variable or a scratch one.
uint32_t* length_or(uint32_t* length) {
    static uint32_t scratch;
    return length ? length : &scratch;
}

// Both passes start through here, so they see the same lines: those after the text header, or the
// whole file if it has none.
void rewind_index(std::FILE* f) {
    std::rewind(f);
    skip_text_header(f);
}

// Puts refused entries up for placement again; placed and unused ones keep their state. The new
// pass starts at the highest priority found, or at 0 when nothing is left to place.
void reset_priority(db_record* db) {
    uint8_t high = 0;
    for (uint32_t i = 0; i < db->count; ++i) {
        db_entry& e = db->entries[i];
        if (e.state == DB_DEFINED || e.state == DB_REFUSED) {
            e.state = DB_DEFINED;
            if (e.priority > high) high = e.priority;
        }
    }
    placement_priority = high;
}

// The next entry to place: at the current priority the shortest (lowest
// @-number on a tie); when that priority is used up, the highest one left.
db_entry* select_next(db_record* db) {
    // Two scans are enough: high comes from an entry that can still be placed, so the next scan
    // finds at least that one. With placement_priority at 9 and priorities 5 and 2 left, the first
    // scan sets 5 and the second returns the shortest entry of 5. The caller must move the
    // returned entry out of DB_DEFINED, or the next call gives the same one again.
    for (;;) {
        db_entry* best = nullptr;
        bool any_left = false;
        uint8_t high = 0;
        for (uint32_t i = 0; i < db->count; ++i) {
            db_entry& e = db->entries[i];
            if (e.state != DB_DEFINED || e.length >= kSelectMax) continue;
            if (!any_left || e.priority > high) high = e.priority;
            any_left = true;
            if (e.priority == placement_priority && (!best || e.length < best->length)) best = &e;
        }
        if (best) return best;
        if (!any_left) return nullptr;
        placement_priority = high;
    }
}

// DB_UNUSED is the state that db_lock, db_exists and db_name test, so the item counts as absent
// from here on. The pointers are cleared so that a later clean-up does not free them twice.
void free_entry(db_entry& e) {
    if (e.data) farfree(e.data);
    if (e.name) farfree(e.name);
    e.data = nullptr;
    e.name = nullptr;
    e.state = DB_UNUSED;
}

// Copies `length` bytes from the .dbo at its current position into the
// handle's memory at `at`, one page at a time through physical page 0.
void read_into_emm(db_record* db, std::FILE* dbo, uint32_t at, uint32_t length) {
    // The caller seeks the .dbo and saves the page map first, and restores the map afterwards,
    // since physical page 0 is remapped here.
    uint8_t* frame = emm_frame(0);
    while (length > 0) {
        emm_map(0, static_cast<uint16_t>(at / kPage), db->emm_handle);
        // A piece ends at the page end at the latest. With pages of 16384 bytes, at = 16000 and
        // length = 1000 give 384 bytes, then 616 at the start of the next page.
        uint32_t piece = kPage - at % kPage;
        if (piece > length) piece = length;
        size_t got = frame ? std::fread(frame + at % kPage, 1, piece, dbo) : 0;
        if (got < piece) break;  // the file ends early
        at += piece;
        length -= piece;
    }
}

// Undoes delta coding: each byte adds the decoded byte before it.
uint8_t undelta(uint8_t* p, uint32_t n, uint8_t prev, bool first) {
    // The bytes 10, 5, 255 become 10, 15, 14, as sums wrap at 256. The last decoded byte is
    // returned so that the next run of the same item can go on from it; first marks the run whose
    // opening byte is stored as it is.
    for (uint32_t k = 0; k < n; ++k) {
        if (!first || k > 0) p[k] = static_cast<uint8_t>(p[k] + prev);
        prev = p[k];
    }
    return prev;
}

void undelta_emm(db_record* db, const db_entry& e) {
    uint8_t* frame = emm_frame(0);
    if (!frame) return;
    emm_save_map(db->emm_handle);
    uint32_t pos = e.offset, left = e.length;
    uint8_t prev = 0;
    bool first = true;
    while (left > 0) {
        uint16_t page = static_cast<uint16_t>(pos / kPage);
        emm_map(0, page, db->emm_handle);
        // An item may begin in the middle of a page, so a run of kPage bytes can spill into the
        // next one; mapping that page behind the first keeps the run in one piece. The handle's
        // last page has no successor to map.
        if (page + 1u < db->emm_pages) emm_map(1, static_cast<uint16_t>(page + 1), db->emm_handle);
        uint32_t n = left < kPage ? left : kPage;
        uint32_t in_page = pos % kPage;
        // Bytes past physical page 1 would leave the mapped window.
        if (in_page + n > 2 * kPage) n = 2 * kPage - in_page;
        prev = undelta(frame + in_page, n, prev, first);
        first = false;
        pos += n;
        left -= n;
    }
    emm_restore_map(db->emm_handle);
}

// ---- Reading the index -----------------------------------------------------

struct DbFiles {
    std::FILE* dbo;
    std::FILE* dbk;
};

// The data file and the index of `base` with its extension replaced; both
// must open.
DbFiles open_files(const char* base) {
    char stem[128];
    std::snprintf(stem, sizeof stem, "%s", base);
    if (char* dot = std::strchr(stem, '.')) *dot = 0;
    char dbo_name[140], dbk_name[140];
    std::snprintf(dbo_name, sizeof dbo_name, "%s.dbo", stem);
    std::snprintf(dbk_name, sizeof dbk_name, "%s.dbk", stem);
    DbFiles files{dos_fopen(dbo_name, "rb"), dos_fopen(dbk_name, "rb")};
    if (!files.dbo || !files.dbk) {
        char clue[320];
        std::snprintf(clue, sizeof clue, "db_load: missing file(s): '%s' or '%s'", dbo_name, dbk_name);
        fail(30, clue);
    }
    return files;
}

// The first pass: the highest @-number of the index sizes the table.
void allocate_table(db_record* db, std::FILE* dbk) {
    char line[kLineMax + 2];
    uint32_t highest = 0;
    rewind_index(dbk);
    while (read_line(dbk, line)) {
        if (skip_line(line)) continue;
        char* comma;
        uint16_t at = parse_key(line, &comma);
        if (at > highest) highest = at;
    }
    uint32_t count = highest + 1;
    db->entries = count <= DB_MAX_ENTRIES
                      ? static_cast<db_entry*>(farcalloc(count, sizeof(db_entry)))
                      : nullptr;
    if (!db->entries) fail(10, "dbp->entries");
    db->count = static_cast<uint16_t>(count);
}

// One line of the second pass: "name,@N,offset,length,coding,extra,rest"
// with an optional priority after the first 'i' of the rest.
void define_entry(db_record* db, char* line, uint32_t flags) {
    char* comma;
    uint16_t at = parse_key(line, &comma);
    db_entry& e = db->entries[at];
    if (e.state != DB_UNUSED) {
        svcs_clue_number(static_cast<int16_t>(at));
        fail(140, "dupe @-num");
    }
    *comma = 0;  // from here on the line reads as its name field
    e = db_entry{};
    e.state = DB_DEFINED;
    e.atnum = at;
    if (flags & KEEPNAMES) {
        size_t n = std::strlen(line);
        if (n > 99) n = 99;
        e.name = static_cast<char*>(farmalloc(static_cast<uint32_t>(n + 1)));
        if (e.name) {
            std::memcpy(e.name, line, n);
            e.name[n] = 0;
        }
    }
    char* field[5];
    char* p = comma + 1;
    for (int k = 0; k < 5; ++k) {
        p = std::strchr(p, ',');
        if (!p) fail(140, line);
        field[k] = ++p;
    }
    e.offset = static_cast<uint32_t>(read_number(field[0]));
    e.length = static_cast<uint32_t>(read_number(field[1]));
    e.coding = static_cast<uint16_t>(read_number(field[2]));
    e.extra = static_cast<uint32_t>(read_number(field[3]));
    const char* rest = field[4] - 1;  // the sixth comma
    if (const char* i = std::strchr(rest, 'i'))
        e.priority = static_cast<uint8_t>(read_number(i + 1));
}

// Both passes over the index, then the entries that the data file cannot
// hold: an item reaching past its end cannot be read whole and is treated
// as absent.
void read_index(db_record* db, std::FILE* dbk, uint32_t flags) {
    allocate_table(db, dbk);
    char line[kLineMax + 2];
    rewind_index(dbk);
    while (read_line(dbk, line))
        if (!skip_line(line)) define_entry(db, line, flags);
    for (uint32_t i = 0; i < db->count; ++i) {
        db_entry& e = db->entries[i];
        if (e.state != DB_UNUSED && (e.offset > db->dbo_length || e.length > db->dbo_length - e.offset))
            free_entry(e);
    }
}

// ---- Placing the entries ---------------------------------------------------

// The whole data file into a handle of `pages` pages, every item at its own
// offset.  False when the manager refuses the handle.
bool load_whole_file(db_record* db, std::FILE* dbo, uint16_t pages) {
    db->emm_pages = pages;
    db->emm_handle = emm_alloc(db->emm_pages);
    if (db->emm_handle == -1) return false;
    emm_save_map(db->emm_handle);
    std::fseek(dbo, 0, SEEK_SET);
    uint8_t* frame = emm_frame(0);
    uint32_t done = 0;
    for (uint16_t page = 0; frame && done < db->dbo_length; ++page) {
        emm_map(0, page, db->emm_handle);
        size_t got = std::fread(frame, 1, kPage, dbo);
        done += static_cast<uint32_t>(got);
        if (got < kPage) break;
    }
    emm_restore_map(db->emm_handle);
    return true;
}

// The items that fit, in placement order, packed one after another into a
// handle of the `pages` pages that are free; one that does not fit in what
// is left is refused.  False when the manager refuses the handle.
bool pack_into_emm(db_record* db, std::FILE* dbo, uint16_t pages) {
    db->emm_pages = pages;
    db->emm_handle = emm_alloc(db->emm_pages);
    if (db->emm_handle == -1) return false;
    uint32_t capacity = static_cast<uint32_t>(pages) * kPage, used = 0;
    while (used < capacity) {
        db_entry* e = select_next(db);
        if (!e) break;
        if (e->length > capacity - used) {
            e->state = DB_REFUSED;
            continue;
        }
        e->state = DB_PLACED;
        std::fseek(dbo, static_cast<long>(e->offset), SEEK_SET);
        emm_save_map(db->emm_handle);
        read_into_emm(db, dbo, used, e->length);
        emm_restore_map(db->emm_handle);
        e->offset = used;
        used += e->length;
    }
    return true;
}

// The items not yet placed, in placement order, each into a block of its
// own on the far heap while more than the reserve is left; one that would
// eat into the reserve, is longer than a block or gets no block is refused.
void place_on_heap(db_record* db, std::FILE* dbo) {
    while (farcoreleft() > kReserve) {
        db_entry* e = select_next(db);
        if (!e) break;
        uint32_t left = farcoreleft();
        if (left < kReserve + e->length || e->length > kBlockMax) {
            e->state = DB_REFUSED;
            continue;
        }
        e->data = static_cast<uint8_t*>(farmalloc(e->length ? e->length : 1));
        if (!e->data) {
            e->state = DB_REFUSED;
            continue;
        }
        e->state = DB_PLACED;
        std::fseek(dbo, static_cast<long>(e->offset), SEEK_SET);
        size_t got = std::fread(e->data, 1, e->length, dbo);
        if (got < e->length) std::memset(e->data + got, 0, e->length - got);
    }
}

// Expanded memory first: the whole file when the free pages hold it, else
// what fits in them.  Unless the whole file went there, the rest goes to the
// far heap with TRYEMM, and whatever is still not placed is dropped.  False
// when the manager refuses a handle; nothing is on the heap then.
bool place_entries(db_record* db, std::FILE* dbo, uint32_t flags, bool have_emm) {
    reset_priority(db);
    bool whole_in_emm = false;
    if ((flags & USEEMM) && have_emm) {
        emm_page_counts();
        uint32_t need = (db->dbo_length + kPage - 1) / kPage;
        uint16_t free_pages = emm_state.unallocated_pages;
        if (need <= free_pages) {
            if (!load_whole_file(db, dbo, static_cast<uint16_t>(need))) return false;
            whole_in_emm = true;
        } else if (free_pages > 0) {
            if (!pack_into_emm(db, dbo, free_pages)) return false;
        }
    }
    if (!whole_in_emm) {
        reset_priority(db);
        if (flags & TRYEMM) place_on_heap(db, dbo);
        for (uint32_t i = 0; i < db->count; ++i) {
            db_entry& e = db->entries[i];
            if (e.state == DB_DEFINED || e.state == DB_REFUSED) free_entry(e);
        }
    }
    return true;
}

// A load that got no handle ends with the database not loaded: the table and
// the names it kept are given back.
void forget_table(db_record* db) {
    db->loaded = 0;
    for (uint32_t i = 0; i < db->count; ++i)
        if (db->entries[i].name) farfree(db->entries[i].name);
    farfree(db->entries);
    db->entries = nullptr;
    db->count = 0;
}

// ---- Decoding --------------------------------------------------------------

// Delta-coded items are decoded where they are; an item of an unknown coding
// is dropped.
void undelta_entries(db_record* db) {
    for (uint32_t i = 0; i < db->count; ++i) {
        db_entry& e = db->entries[i];
        if (e.state == DB_UNUSED || e.coding == 0) continue;
        if (e.coding != 1) {
            free_entry(e);
            continue;
        }
        if (e.data)
            undelta(e.data, e.length, 0, true);
        else if (db->emm_handle != -1)
            undelta_emm(db, e);
    }
}

// Unsigned 8-bit bytes become signed ones: every page of the handle and every
// item on the heap.
void to_signed(db_record* db) {
    if (db->emm_handle != -1) {
        uint8_t* frame = emm_frame(0);
        emm_save_map(db->emm_handle);
        for (uint16_t page = 0; frame && page < db->emm_pages; ++page) {
            emm_map(0, page, db->emm_handle);
            for (uint32_t k = 0; k < kPage; ++k) frame[k] = static_cast<uint8_t>(frame[k] + 128);
        }
        emm_restore_map(db->emm_handle);
    }
    for (uint32_t i = 0; i < db->count; ++i) {
        db_entry& e = db->entries[i];
        if (e.state != DB_PLACED || !e.data) continue;
        for (uint32_t k = 0; k < e.length; ++k) e.data[k] = static_cast<uint8_t>(e.data[k] + 128);
    }
}

void decode_entries(db_record* db, uint32_t flags) {
    undelta_entries(db);
    if (flags & TOSIGNED) to_signed(db);
}

}  // namespace

int skip_text_header(std::FILE* f) {
    std::fseek(f, 0, SEEK_END);
    long length = std::ftell(f);
    std::rewind(f);
    // Looks at 80 bytes at most and leaves out the file's last byte: in a 10-byte file bytes 0 to
    // 8 are tested, so a closing 0x1A there is not taken for the end of a header. For an empty
    // file the limit is 80 and EOF ends the loop.
    long limit = length <= 0 ? 80 : (length - 1 < 80 ? length - 1 : 80);
    for (long i = 0; i < limit; ++i) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == 0x1A) return 1;
    }
    std::rewind(f);
    return 0;
}

// The flags checked, both files opened, then the index read, the entries
// placed and decoded.
int db_load(db_record* db, const char* base, uint32_t flags) {
    if (!(flags & ATNUM)) fail(140, "must be ATNUM");
    if (flags & TRYEMM) flags |= USEEMM;
    if (!(flags & USEEMM)) fail(140, "must be USEEMM");
    const bool have_emm = emm_available();
    if (!have_emm) {
        flags &= ~USEEMM;
        if (!(flags & TRYEMM)) return 1;
    }
    if (db->loaded) {
        char clue[160];
        std::snprintf(clue, sizeof clue, "db_load: db already loaded! (%s)", base);
        fail(105, clue);
    }
    db->loaded = 1;
    db->locks = 0;
    db->flags = flags;
    db->emm_handle = -1;
    db->emm_pages = 0;

    DbFiles files = open_files(base);
    std::fseek(files.dbo, 0, SEEK_END);
    long dbo_size = std::ftell(files.dbo);
    db->dbo_length = dbo_size > 0 ? static_cast<uint32_t>(dbo_size) : 0;

    read_index(db, files.dbk, flags);
    if (place_entries(db, files.dbo, flags, have_emm))
        decode_entries(db, flags);
    else
        forget_table(db);
    std::fclose(files.dbo);
    std::fclose(files.dbk);
    return 0;
}

uint8_t* db_lock(db_record* db, uint16_t atnum, uint32_t* length, uint32_t offset) {
    if (!db->loaded) return nullptr;
    // One lock at a time: a second one could map other pages under the pointer already given out.
    if (db->locks) fail(140, "locked!");
    ++db->locks;
    if (!(db->flags & ATNUM)) fail(140, "must be ATNUM");
    if (!(db->flags & (USEEMM | TRYEMM))) fail(140, "must be USEEMM|TRYEMM");
    db_entry* e = atnum < db->count ? &db->entries[atnum] : nullptr;
    // An offset at or past the end is refused, which also rules out empty items, so the page
    // arithmetic below can count on a length of at least 1. The lock is given back before the null
    // return.
    if (!e || e->state == DB_UNUSED || offset >= e->length || (!e->data && db->emm_handle == -1)) {
        --db->locks;
        *length_or(length) = 0;
        return nullptr;
    }
    *length_or(length) = e->length;
    // The length reported is that of the whole item, not of the rest after offset: with 800 bytes
    // and offset 300, the caller may read 500.
    if (e->data) return e->data + offset;
    uint8_t* frame = emm_frame(0);
    if (!frame) {
        --db->locks;
        *length_or(length) = 0;
        return nullptr;
    }
    uint32_t p = e->offset + offset;
    uint32_t first = p / kPage, last = (e->offset + e->length - 1) / kPage;
    uint32_t n = last - first + 1;
    // Four physical pages are used at most, so of a longer item just the part in those pages is
    // reachable; locking again with a higher offset reaches further.
    if (n > 4) n = 4;
    emm_save_map(db->emm_handle);
    for (uint32_t k = 0; k < n; ++k)
        emm_map(static_cast<uint8_t>(k), static_cast<uint16_t>(first + k), db->emm_handle);
    return frame + p % kPage;
}

void db_unlock(db_record* db) {
    // Without a lock held this changes nothing, so a call after a failed db_lock does no harm.
    if (!db->locks) return;
    --db->locks;
    if (db->emm_handle != -1) emm_restore_map(db->emm_handle);
}

bool db_exists(const db_record* db, uint16_t atnum) {
    return db->loaded && (db->flags & ATNUM) && atnum < db->count &&
           db->entries[atnum].state != DB_UNUSED;
}

const char* db_name(const db_record* db, uint16_t atnum) {
    if (!(db->flags & ATNUM)) return "<no atnum>";
    // Comes before the table is indexed. After a failed expanded memory allocation count is 0, so
    // any number ends here.
    if (atnum >= db->count) return "<bad atnum>";
    const db_entry& e = db->entries[atnum];
    if (e.state == DB_UNUSED) return "<unused>";
    if (!e.name) return "<undef>";
    return e.name;
}

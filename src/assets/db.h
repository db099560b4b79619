// Resource database: many small binary items under @-numbers, kept in
// expanded and/or conventional memory after loading, and reached through
// one lock at a time.
#pragma once

#include <cstdint>
#include <cstdio>

// Load flags.
constexpr uint32_t ATNUM = 0x001;      // keyed by @-number (mandatory)
constexpr uint32_t USEEMM = 0x002;     // place items in expanded memory
constexpr uint32_t TRYEMM = 0x004;     // expanded memory first, then conventional
constexpr uint32_t KEEPNAMES = 0x200;  // keep a heap copy of each name
constexpr uint32_t TOSIGNED = 0x800;   // unsigned 8-bit bytes become signed

// Entry states.
enum : uint8_t { DB_UNUSED = 0, DB_PLACED = 1, DB_DEFINED = 2, DB_REFUSED = 3 };

struct db_entry {
    uint8_t state;
    char* name;
    uint8_t* data;      // conventional-memory copy, or null
    uint8_t priority;
    uint16_t atnum;
    uint32_t offset;    // in the .dbo file, or within the EMS handle once placed there
    uint32_t length;
    uint16_t coding;    // 0 as is, 1 delta-coded
    uint32_t extra;
};

// One per database, zero-initialised by its owner before db_load.
struct db_record {
    uint16_t loaded;
    uint32_t flags;
    uint16_t locks;
    uint16_t count;
    db_entry* entries;
    int16_t emm_handle;
    uint16_t emm_pages;
    uint32_t dbo_length;
};

// Highest number of entries a table can have.
constexpr uint32_t DB_MAX_ENTRIES = 2114;

int db_load(db_record* db, const char* base, uint32_t flags);
// Pointer to byte `offset` of the item, its length through `length` (when
// not null); null and length 0 when absent.
uint8_t* db_lock(db_record* db, uint16_t atnum, uint32_t* length, uint32_t offset);
void db_unlock(db_record* db);
bool db_exists(const db_record* db, uint16_t atnum);
const char* db_name(const db_record* db, uint16_t atnum);

// Skips a leading description ended by Ctrl-Z: 1 with the file just after it,
// else 0 with the file rewound.
int skip_text_header(std::FILE* f);

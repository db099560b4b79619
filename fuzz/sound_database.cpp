// The resource database: the index text (split from the input at its first
// NUL byte) and the item file, loaded and every item locked once.
#include <cstring>

#include "assets/db.h"
#include "fuzz_support.h"
#include "pc/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_machine();
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t index_size = split ? size_t(split - data) : size;
    fuzz::write_input("fz.dbk", data, index_size);
    fuzz::write_input("fz.dbo", split ? split + 1 : data, split ? size - index_size - 1 : 0);
    db_record db{};
    try {
        fuzz::Running guard;
        db_load(&db, "fz", ATNUM);
        for (uint16_t i = 0; i < db.count; i++) {
            uint32_t length = 0;
            if (db_lock(&db, i, &length, 0)) db_unlock(&db);
            db_name(&db, i);
        }
    } catch (const fuzz::ProgramExit&) {
    }
    if (db.entries) {
        for (uint16_t i = 0; i < db.count; i++) {
            farfree(db.entries[i].name);
            farfree(db.entries[i].data);
        }
        farfree(db.entries);
    }
    return 0;
}

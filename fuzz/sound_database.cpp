// The resource database: the input's first byte picks how it is loaded (bit
// 0: with the expanded-memory manager, bit 1: conventional memory as well,
// bit 2: signed bytes, bit 3: names kept); the rest is the index text (split
// from the item file at its first NUL byte) and the item file, loaded and
// every item locked once.
#include <cstring>

#include "assets/db.h"
#include "assets/emm.h"
#include "fuzz_support.h"
#include "pc/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0];
    ++data;
    --size;
    fuzz::fresh_machine();
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t index_size = split ? size_t(split - data) : size;
    fuzz::write_input("fz.dbk", data, index_size);
    fuzz::write_input("fz.dbo", split ? split + 1 : data, split ? size - index_size - 1 : 0);
    uint32_t flags = ATNUM | (how & 2 ? TRYEMM : USEEMM);
    if (how & 4) flags |= TOSIGNED;
    if (how & 8) flags |= KEEPNAMES;
    fuzz::FileGuard files;
    db_record db{};
    // The program's view of the manager starts afresh with the machine; its
    // exit handler stays registered from the first input.
    emm_state = EmmState{};
    try {
        fuzz::Running guard;
        if (how & 1) emm_initialize();
        db_load(&db, "fz", flags);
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
    fuzz::forget_clue();
    return 0;
}

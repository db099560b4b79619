// The journal parser of --replay; a journal that parses writes back to a
// text that parses to the same journal.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/common/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Journal journal;
    std::string error;
    if (!host::parse_journal(std::string(reinterpret_cast<const char*>(data), size), journal, error)) return 0;
    const std::string text = host::journal_text(journal);
    host::Journal again;
    if (!host::parse_journal(text, again, error) || host::journal_text(again) != text) std::abort();
    return 0;
}

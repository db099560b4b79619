// The LZSS decoder over memory, into an output that may be smaller than
// what the input expands to (the first byte chooses its size).
#include <vector>

#include "assets/lzss.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::fresh_machine();
    const uint32_t cap = uint32_t(data[0]) * 64;
    std::vector<uint8_t> out(cap ? cap : 1);
    try {
        fuzz::Running guard;
        uint32_t count = 0;
        const uint32_t made = lzss_decode_mem(data + 1, uint32_t(size - 1), out.data(), cap, &count);
        if (made != count) std::abort();
        // The same stream through the buffer form.
        lzss_buffer in{uint32_t(size - 1), const_cast<uint8_t*>(data + 1)};
        lzss_buffer to{cap, out.data()};
        lzss_decode_buf(&in, &to);
    } catch (const fuzz::ProgramExit&) {
    }
    return 0;
}

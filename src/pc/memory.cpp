// The conventional-memory budget: the far heap that DOS gives the program.
// Every block counts its size rounded up to whole 16-byte paragraphs plus a
// paragraph for the heap's own header, as the runtime's arena does, so that
// the free figure and the out-of-memory paths come out as on the machine.

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

struct Block {
    uint32_t charged;
    uint64_t machine;  // which start() the block belongs to
};

std::unordered_map<void*, Block>& blocks() {
    static std::unordered_map<void*, Block> map;
    return map;
}
uint64_t g_machine = 0;
uint32_t g_used = 0;
uint32_t g_budget = 0;

constexpr uint32_t kHeader = 16;

void reset(const Config& config) {
    // Blocks of an earlier machine stay valid for their holders, but no
    // longer count against the new budget.
    ++g_machine;
    g_used = 0;
    g_budget = config.heap_bytes;
}

}  // namespace

const Device kMemory = {"memory", reset, nullptr, nullptr};
}  // namespace pc

using namespace pc;

void* farmalloc(uint32_t bytes) {
    if (bytes == 0) return nullptr;
    uint64_t charged = ((uint64_t(bytes) + 15) / 16) * 16 + kHeader;
    if (g_used + charged > g_budget) return nullptr;
    void* p = std::malloc(bytes);
    if (!p) return nullptr;
    blocks()[p] = Block{uint32_t(charged), g_machine};
    g_used += uint32_t(charged);
    return p;
}

void* farcalloc(uint32_t count, uint32_t size) {
    uint64_t total = uint64_t(count) * size;
    if (total == 0 || total > 0xFFFFFFFFull) return nullptr;
    void* p = farmalloc(uint32_t(total));
    if (p) std::memset(p, 0, size_t(total));
    return p;
}

void farfree(void* block) {
    if (!block) return;
    auto it = blocks().find(block);
    if (it == blocks().end()) return;  // not a block of this heap: left alone
    if (it->second.machine == g_machine) g_used -= it->second.charged;
    blocks().erase(it);
    std::free(block);
}

uint32_t farcoreleft() { return g_budget > g_used ? g_budget - g_used : 0; }

uint16_t coreleft() {
    uint32_t left = farcoreleft();
    return uint16_t(left > 0xFFFF ? 0xFFFF : left);
}

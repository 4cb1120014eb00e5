#include "platform/core/HeapPrefault.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/PrefaultedStore.h"

namespace platform {

namespace {
// Below the allocator's smallest threshold for giving a block a mapping of its own, so that the
// blocks come from the heap, one after another.
constexpr std::size_t kBlock = 64 * 1024 - 256;
} // namespace

HeapPrefault::HeapPrefault(std::size_t bytes) {
    const std::size_t count = bytes / kBlock;
    if (count < 2) return;
    std::unique_ptr<void*[]> blocks(new (std::nothrow) void*[count]);
    if (!blocks) return;
    std::size_t made = 0;
    while (made < count && (blocks[made] = std::malloc(kBlock)) != nullptr) ++made;
    // Each run of neighbouring blocks (the next one starts within a chunk header of the last one's
    // end) is mapped by one call.
    const auto at = [&](std::size_t i) { return reinterpret_cast<std::uintptr_t>(blocks[i]); };
    std::size_t run = 0;
    for (std::size_t i = 1; i <= made; ++i) {
        if (i < made && at(i) > at(i - 1) && at(i) - (at(i - 1) + kBlock) <= 64) continue;
        const std::size_t length = at(i - 1) + kBlock - at(run);
        if (mapForWriting(blocks[run], length)) mapped_ += length;
        run = i;
    }
    // The last block stays allocated: it keeps the freed blocks below it from joining the heap's top,
    // which the allocator would hand back to the system at once.
    if (made == 0) return;
    held_ = blocks[made - 1];
    for (std::size_t i = made - 1; i-- > 0;) std::free(blocks[i]);
}

HeapPrefault::~HeapPrefault() { release(); }

void HeapPrefault::release() {
    std::free(held_);
    held_ = nullptr;
}

} // namespace platform

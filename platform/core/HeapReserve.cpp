#include "platform/core/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

// Sanitizers bring allocators of their own, which neither take these settings nor keep the heap's
// top: the reserve would be wasted there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARLAVO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PARLAVO_OWN_ALLOCATOR 1
#endif
#endif

namespace platform {

#if defined(__GLIBC__) && !defined(PARLAVO_OWN_ALLOCATOR)

namespace {

constexpr std::uintptr_t kSmallPage = 4096;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::uintptr_t alignUp(std::uintptr_t at, std::uintptr_t unit) { return (at + unit - 1) & ~(unit - 1); }
std::uintptr_t alignDown(std::uintptr_t at, std::uintptr_t unit) { return at & ~(unit - 1); }

} // namespace

void reserveHeap(std::size_t bytes) {
    // Fixed bounds in place of glibc's moving ones (setting either stops them moving): requests
    // under the threshold come from the heap, where freed memory stays present for the next
    // request, and up to 32 MB free at the heap's top (the reserve among it) is kept rather than
    // given back.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMapThreshold));
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    if (bytes >= kHeapMapThreshold) {
        return; // it would get a mapping of its own, not heap memory
    }
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = alignUp(start, kSmallPage);
    const std::uintptr_t end = alignDown(start + bytes, kSmallPage);
    const std::uintptr_t hugeBegin = alignUp(begin, kHugePage);
    const std::uintptr_t hugeEnd = alignDown(end, kHugePage);
#if defined(MADV_HUGEPAGE)
    if (hugeBegin < hugeEnd) {
        madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    }
#endif
#if defined(MADV_POPULATE_WRITE)
    if (begin < end) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#endif
    // The block borders the heap's top, so freeing it makes it part of the top that later
    // requests are carved from.
    std::free(block);
}

#else

void reserveHeap(std::size_t) {}

#endif

} // namespace platform

#include "platform/core/PrefaultedStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23; // since Linux 5.14
#endif
constexpr std::size_t kSmallest = 64 * 1024;

// A huge page of the x86-64 and arm64 kernels' usual configuration; where huge pages are missing or
// of another size the mapping is an ordinary one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif
#else
constexpr bool kOwnMappings = true;
#endif

std::size_t pageSize() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t mappedLength(std::size_t bytes) { return (bytes + pageSize() - 1) & ~(pageSize() - 1); }
} // namespace

bool takesOwnMapping(std::size_t bytes) { return kOwnMappings && bytes >= kHugePage; }

void* mapLargeStore(std::size_t bytes) {
    const std::size_t length = mappedLength(bytes);
    // A huge page more than needed, so that a 2 MB boundary lies inside; the rest goes back at once.
    void* reserved = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return nullptr;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
    if (start > base) munmap(reserved, start - base);
    const std::uintptr_t tail = start + length;
    if (base + length + kHugePage > tail) munmap(reinterpret_cast<void*>(tail), base + length + kHugePage - tail);
#ifdef MADV_HUGEPAGE
    // Only advice: a system without huge pages maps ordinary ones.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}

void* allocateZeroed(std::size_t bytes) { return std::calloc(bytes, 1); }

void freeZeroed(void* data) noexcept { std::free(data); }

void unmapLargeStore(void* data, std::size_t bytes) {
    if (data) munmap(data, mappedLength(bytes));
}

bool mapForWriting(void* data, std::size_t bytes) {
    if (!data || bytes < kSmallest) return false;
    const std::uintptr_t page = pageSize();
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    return end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

} // namespace platform

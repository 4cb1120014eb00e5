#include "platform/core/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundToLargePages(std::size_t bytes) {
    const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    if (rounded < bytes || rounded > SIZE_MAX - kLargePage) throw std::bad_alloc();
    return rounded;
}

} // namespace

// Mapped on its own rather than taken from the heap, so that a large buffer never uses up the
// heap's reserve for small objects (platform/core/HeapReserve.h), and goes back to the system
// when freed.
void* allocateLargeBuffer(std::size_t bytes) {
    const std::size_t rounded = roundToLargePages(bytes);
    // A large page more than needed, so that a 2 MB boundary lies inside; the ends are unmapped.
    const std::size_t span = rounded + kLargePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t data = (start + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
    if (data > start) munmap(raw, data - start);
    if (start + span > data + rounded) munmap(reinterpret_cast<void*>(data + rounded), start + span - (data + rounded));
    void* const buffer = reinterpret_cast<void*>(data);
#if defined(MADV_HUGEPAGE)
    madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    madvise(buffer, rounded, MADV_POPULATE_WRITE);
#endif
    return buffer;
}

void freeLargeBuffer(void* data, std::size_t bytes) noexcept {
    if (data != nullptr) munmap(data, (bytes + kLargePage - 1) & ~(kLargePage - 1));
}

} // namespace platform

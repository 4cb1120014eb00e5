#include "platform/core/LargePages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
} // namespace

void* allocateLargeBuffer(std::size_t bytes) {
    const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    if (rounded < bytes) throw std::bad_alloc();
    void* data = std::aligned_alloc(kLargePage, rounded);
    if (!data) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(data, rounded, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    madvise(data, rounded, MADV_POPULATE_WRITE);
#endif
    return data;
}

void freeLargeBuffer(void* data) noexcept { std::free(data); }

} // namespace platform

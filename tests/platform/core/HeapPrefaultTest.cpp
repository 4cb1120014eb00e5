#include "platform/core/HeapPrefault.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/PrefaultedStore.h"

// The sanitizers bring allocators of their own, which neither place blocks one after another nor
// hand memory back as the C library's does.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_IS_THE_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HEAP_IS_THE_SANITIZERS 1
#endif
#endif

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

bool kernelMapsAhead() {
    const std::size_t bytes = 64 * 1024;
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    const bool done = platform::mapForWriting(region, bytes);
    munmap(region, bytes);
    return done;
}

// Whether every whole page inside [data, data + bytes) is resident.
bool wholePagesResident(const void* data, std::size_t bytes) {
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    std::vector<unsigned char> resident((end - begin) / kPage);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return false;
    for (unsigned char r : resident) {
        if (!(r & 1)) return false;
    }
    return true;
}

class HeapPrefault : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef HEAP_IS_THE_SANITIZERS
        GTEST_SKIP() << "the sanitizers' allocators keep their heap their own way";
#endif
        if (!kernelMapsAhead()) GTEST_SKIP() << "this kernel cannot map pages ahead of their first write";
    }
};

} // namespace

// Blocks asked for after the call lie on pages that are already mapped: nothing has written to
// their insides, and they are resident.
TEST_F(HeapPrefault, LaterAllocationsFindTheirPagesMapped) {
    platform::HeapPrefault ahead(4 << 20);
    EXPECT_GE(ahead.mapped(), 3u << 20);
    std::vector<void*> blocks;
    for (int i = 0; i < 24; ++i) {
        blocks.push_back(std::malloc(96 * 1024)); // below the allocator's threshold for a mapping of its own
        ASSERT_NE(blocks.back(), nullptr);
        EXPECT_TRUE(wholePagesResident(blocks.back(), 96 * 1024)) << "block " << i;
    }
    for (void* b : blocks) std::free(b);
}

// Released, what nothing took goes back to the system; a small request maps and holds nothing.
TEST_F(HeapPrefault, ReleaseHandsWhatIsLeftBack) {
    const std::size_t before = mallinfo2().arena;
    {
        platform::HeapPrefault ahead(8 << 20);
        EXPECT_GE(ahead.mapped(), 7u << 20);
        EXPECT_GE(mallinfo2().fordblks, 7u << 20); // held as free heap
        ahead.release();
        EXPECT_LT(mallinfo2().arena, before + (1u << 20));
        ahead.release(); // a second release does nothing
    }
    EXPECT_LT(mallinfo2().arena, before + (1u << 20));

    platform::HeapPrefault small(100 * 1024);
    EXPECT_EQ(small.mapped(), 0u);
    EXPECT_LT(mallinfo2().arena, before + (1u << 20));
}

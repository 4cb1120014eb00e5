#include "platform/core/PrefaultedStore.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// How many of the region's pages are resident.
std::size_t residentPages(void* region, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(region, bytes, resident.data()) != 0) return 0;
    std::size_t n = 0;
    for (unsigned char r : resident) n += r & 1;
    return n;
}

} // namespace

// A fresh anonymous region is mapped whole by one call, a small one is left to its first writes.
TEST(PrefaultedStore, MapsTheWholePagesOfALargeRegionOnly) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const struct {
        std::size_t bytes;
        bool mapped;
    } cases[] = {{256 * page, true}, {64 * 1024, true}, {64 * 1024 - page, false}, {page, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* region = mmap(nullptr, c.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(region, MAP_FAILED);
        const bool done = platform::mapForWriting(region, c.bytes);
        if (c.mapped && !done) {
            munmap(region, c.bytes);
            GTEST_SKIP() << "this kernel cannot map pages ahead of their first write";
        }
        EXPECT_EQ(done, c.mapped);
        EXPECT_EQ(residentPages(region, c.bytes), c.mapped ? c.bytes / page : 0);
        munmap(region, c.bytes);
    }
    // Only the pages wholly inside the range: a range that starts inside a page leaves that page.
    const std::size_t bytes = 256 * page;
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    EXPECT_TRUE(platform::mapForWriting(static_cast<char*>(region) + 1, bytes - 1));
    EXPECT_EQ(residentPages(region, page), 0u);
    EXPECT_EQ(residentPages(region, bytes), bytes / page - 1);
    munmap(region, bytes);
}

// The store is filled as `assign` fills it; one that grows is made at exactly its size, one that
// shrinks keeps its allocation.
TEST(PrefaultedStore, AssignFillsAsAssignDoes) {
    std::vector<std::uint32_t> store;
    platform::assignMapped(store, 300'000, 0xABCDEF01u);
    EXPECT_EQ(store.size(), 300'000u);
    EXPECT_EQ(store.capacity(), 300'000u);
    EXPECT_EQ(std::count(store.begin(), store.end(), 0xABCDEF01u), 300'000);
    const std::uint32_t* before = store.data();
    platform::assignMapped(store, 1000, 7u);
    EXPECT_EQ(store.data(), before);
    EXPECT_EQ(store, std::vector<std::uint32_t>(1000, 7u));
    platform::assignMapped(store, 0, 7u);
    EXPECT_TRUE(store.empty());
}

// A frame-sized store starts on a huge page's boundary (outside the sanitizers' builds), a smaller
// one comes from the heap; both are filled and given back as any vector's.
TEST(PrefaultedStore, FrameSizedStoresAreMappedOnAHugePageBoundary) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (!platform::takesOwnMapping(kHuge)) GTEST_SKIP() << "under the sanitizers every store is an ordinary allocation";
    using Store = std::vector<std::uint32_t, platform::LargeStoreAllocator<std::uint32_t>>;
    const struct {
        std::size_t count;
        bool own;
    } cases[] = {{1024 * 768, true}, {kHuge / 4, true}, {kHuge / 4 - 1, false}, {640 * 480, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(platform::takesOwnMapping(c.count * 4), c.own);
        Store store;
        platform::assignMapped(store, c.count, 0x01020304u);
        ASSERT_EQ(store.size(), c.count);
        if (c.own) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(store.data()) % kHuge, 0u);
        }
        EXPECT_EQ(std::count(store.begin(), store.end(), 0x01020304u), static_cast<std::ptrdiff_t>(c.count));
        // Grown past its mapping: made anew, the old one given back.
        platform::assignMapped(store, c.count + 1, 5u);
        EXPECT_EQ(store.back(), 5u);
    }
}

// Zeros asked for are zeros whatever the memory held before: a store shrunk or grown within its
// allocation, one made anew, and one on a heap block that a dirty store gave back just before.
// Three sizes: below the zeroed stores' threshold, from the heap, a mapping of its own.
TEST(PrefaultedStore, ZerosAskedForAreZerosWhateverTheMemoryHeld) {
    using Store = std::vector<std::uint32_t, platform::LargeStoreAllocator<std::uint32_t>>;
    const auto zeros = [](const Store& s, std::size_t count) {
        return s.size() == count && std::count(s.begin(), s.end(), 0u) == static_cast<std::ptrdiff_t>(count);
    };
    for (const std::size_t count : {std::size_t{1000}, std::size_t{300'000}, (std::size_t{2} << 20) / 4 + 1}) {
        SCOPED_TRACE(count);
        Store store;
        platform::assignMapped(store, count, 0xFFFFFFFFu);
        platform::assignMapped(store, count / 2, 0u);
        EXPECT_TRUE(zeros(store, count / 2));
        std::fill(store.begin(), store.end(), 0xFFFFFFFFu);
        platform::assignMapped(store, count, 0u); // within its allocation: the part past the half was dirty
        EXPECT_TRUE(zeros(store, count));
        std::fill(store.begin(), store.end(), 0xFFFFFFFFu);
        platform::assignMapped(store, count * 2, 0u); // grown: made anew
        EXPECT_TRUE(zeros(store, count * 2));
        {
            Store dirty;
            platform::assignMapped(dirty, count, 0xFFFFFFFFu);
        }
        Store again;
        platform::assignMapped(again, count, 0u);
        EXPECT_TRUE(zeros(again, count));
        platform::assignMapped(again, count, 0x0102u);
        EXPECT_EQ(std::count(again.begin(), again.end(), 0x0102u), static_cast<std::ptrdiff_t>(count));
    }
}

// A store that grows holds zeros in its new part, whatever its memory held: grown within its
// allocation over elements written before, and made anew. Three sizes, as above.
TEST(PrefaultedStore, AStoreThatGrowsHoldsZerosInItsNewPart) {
    using Store = std::vector<std::uint32_t, platform::LargeStoreAllocator<std::uint32_t>>;
    for (const std::size_t count : {std::size_t{1000}, std::size_t{300'000}, (std::size_t{2} << 20) / 4 + 1}) {
        SCOPED_TRACE(count);
        Store store;
        platform::assignMapped(store, count, 0xABABABABu);
        store.resize(10);
        store.resize(count);
        EXPECT_EQ(std::count(store.begin(), store.end(), 0xABABABABu), 10);
        EXPECT_EQ(std::count(store.begin() + 10, store.end(), 0u), static_cast<std::ptrdiff_t>(count - 10));
        store.resize(count * 2);
        EXPECT_EQ(std::count(store.begin() + 10, store.end(), 0u), static_cast<std::ptrdiff_t>(count * 2 - 10));
    }
}

// Only a store that its maker overwrites whole is left as the memory holds it, so that it is written
// once; one made anew is sized exactly.
TEST(PrefaultedStore, OnlyAStoreItsMakerOverwritesIsLeftUnwritten) {
    using Store = std::vector<std::uint8_t, platform::LargeStoreAllocator<std::uint8_t>>;
    Store store;
    platform::assignMapped(store, 1000, std::uint8_t{0xAB});
    store.resize(10);
    const std::uint8_t* before = store.data();
    platform::resizeForOverwrite(store, 500);
    EXPECT_EQ(store.size(), 500u);
    EXPECT_EQ(store.data(), before);
    EXPECT_EQ(std::count(store.begin(), store.end(), 0xAB), 500) << "written by the resize";
    platform::resizeForOverwrite(store, 100);
    EXPECT_EQ(store.size(), 100u);
    platform::resizeForOverwrite(store, 70'000);
    EXPECT_EQ(store.size(), 70'000u);
    EXPECT_EQ(store.capacity(), 70'000u);
}

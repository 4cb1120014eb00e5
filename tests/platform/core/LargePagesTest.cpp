// Large buffers are mapped on their own on 2 MB boundaries and unmapped when freed: each size
// around the boundaries gets a whole, aligned, writable buffer of its own, and a growing vector
// keeps its contents when it moves between the heap and such a buffer.
#include "platform/core/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

TEST(LargePages, BuffersAreAlignedWholeAndSeparate) {
    const std::size_t sizes[] = {512 * 1024, 2 * kMB - 1, 2 * kMB, 2 * kMB + 1, 5 * kMB + 3};
    std::vector<std::pair<std::uint8_t*, std::size_t>> held;
    for (const std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto* data = static_cast<std::uint8_t*>(platform::allocateLargeBuffer(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % (2 * kMB), 0u);
        std::memset(data, static_cast<int>(bytes & 0xFF), bytes);
        held.emplace_back(data, bytes);
    }
    // Each buffer still holds its own bytes after the others were written.
    for (const auto& [data, bytes] : held) {
        SCOPED_TRACE(bytes);
        const auto fill = static_cast<std::uint8_t>(bytes & 0xFF);
        EXPECT_EQ(data[0], fill);
        EXPECT_EQ(data[bytes / 2], fill);
        EXPECT_EQ(data[bytes - 1], fill);
    }
    for (const auto& [data, bytes] : held) platform::freeLargeBuffer(data, bytes);
}

TEST(LargePages, VectorGrowsAcrossTheThreshold) {
    std::vector<std::uint32_t, platform::LargePageAllocator<std::uint32_t>> pixels;
    for (std::uint32_t i = 0; i < 3 * kMB / sizeof(std::uint32_t); ++i) pixels.push_back(i * 2654435761u);
    for (std::uint32_t i = 0; i < pixels.size(); i += 4099) ASSERT_EQ(pixels[i], i * 2654435761u);
    pixels.resize(1000);
    pixels.shrink_to_fit();
    EXPECT_EQ(pixels[999], 999u * 2654435761u);
}

} // namespace

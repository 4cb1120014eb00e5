#pragma once
// Memory for the many small objects of start-up, made present before they are made. The first
// write to each fresh 4 KB page of the heap costs a fault, and on some machines tens of
// microseconds; start-up grows the heap by megabytes. One block is made present in one call (on
// large pages where the system allows) and handed back to the allocator, which then carves
// start-up's objects out of memory that is already there. Only advice: where the system refuses,
// pages come one by one as before.

#include <cstddef>

namespace platform {

// Requests from this size up get mappings of their own instead of heap memory. (Large buffers on
// 2 MB boundaries, platform/core/LargePages.h, always have mappings of their own.)
inline constexpr std::size_t kHeapMapThreshold = std::size_t{8} << 20;

// What start-up takes from the heap before its first frame (about 3.5 MB), with room to grow;
// under the threshold, so that the reserve is heap memory.
inline constexpr std::size_t kStartupHeapBytes = std::size_t{6} << 20;

// Call once, first thing in main. It also keeps memory freed at the heap's top (up to a bound)
// for reuse, instead of giving it back to the system to fault in again.
void reserveHeap(std::size_t bytes = kStartupHeapBytes);

} // namespace platform

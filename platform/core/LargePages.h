#pragma once
// Storage for large pixel buffers (whole frames, whole-screen surfaces). The first write to each
// fresh page of memory costs a fault, and on some machines tens of microseconds: a whole frame in
// 4 KB pages cost milliseconds at start-up. Large requests are therefore mapped on their own on 2 MB
// boundaries, rounded up to whole 2 MB, advised to be backed by large pages and made present in one
// call. Only advice: where the system refuses, pages come one by one as before.

#include <cstddef>
#include <new>

namespace platform {

// Requests from this size up get the large-page treatment.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{512} << 10;

void* allocateLargeBuffer(std::size_t bytes);  // throws std::bad_alloc
void freeLargeBuffer(void* data, std::size_t bytes) noexcept; // `bytes` as allocated

// A standard allocator that sends large requests to allocateLargeBuffer and the rest to new.
template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBufferBytes) return static_cast<T*>(allocateLargeBuffer(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= kLargeBufferBytes)
            freeLargeBuffer(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace platform

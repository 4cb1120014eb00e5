#pragma once
// Large stores that are written whole as soon as they are made (a frame, a backdrop, a decoded
// picture): their pages are mapped by one call before the fill, instead of one fault per page as the
// fill reaches it. Each first touch of a page is a trap into the kernel, which on some virtual
// machines costs as much as mapping the page itself. Under the sanitizers every store stays an
// ordinary allocation of its exact size, which they see as any other.

#include <cstddef>
#include <new>
#include <vector>

namespace platform {

// Maps the whole pages inside [data, data + bytes) for writing. False, and nothing done, for ranges
// under 64 KB (the call would cost about what it saves) or where the system cannot (the first writes
// then map the pages, as usual).
bool mapForWriting(void* data, std::size_t bytes);

// Stores of at least 2 MB (a frame of 1024 x 768 and more) outside the sanitizers' builds (which
// must see every store as an ordinary allocation): a mapping of their own, starting on a 2 MB
// boundary and asked to be backed by huge pages where the system has them, so that mapping a frame
// ahead costs a few faults instead of hundreds. The mapping is the store's size rounded up to whole
// pages: no more memory is resident than an ordinary allocation would take.
bool takesOwnMapping(std::size_t bytes);
// Null when the system gives no mapping.
void* mapLargeStore(std::size_t bytes);
void unmapLargeStore(void* data, std::size_t bytes);

// An allocator for pixel stores: large ones are mapped on their own (above), the rest come from the
// heap as with std::allocator.
template <typename T>
struct LargeStoreAllocator {
    using value_type = T;
    LargeStoreAllocator() = default;
    template <typename U>
    LargeStoreAllocator(const LargeStoreAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (!takesOwnMapping(n * sizeof(T))) return static_cast<T*>(::operator new(n * sizeof(T)));
        if (void* mapped = mapLargeStore(n * sizeof(T))) return static_cast<T*>(mapped);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (takesOwnMapping(n * sizeof(T)))
            unmapLargeStore(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const LargeStoreAllocator<U>&) const noexcept {
        return true;
    }
};

// `store.assign(count, value)`, with a large store's pages mapped before they are filled. A store
// that must grow is made anew at exactly `count` elements.
template <typename T, typename A>
void assignMapped(std::vector<T, A>& store, std::size_t count, const T& value) {
    if (count > store.capacity()) {
        std::vector<T, A>().swap(store);
        store.reserve(count);
        mapForWriting(store.data(), count * sizeof(T));
    }
    store.assign(count, value);
}

} // namespace platform

#pragma once
// Large stores that are written whole as soon as they are made (a frame, a backdrop, a decoded
// picture): their pages are mapped by one call before the fill, instead of one fault per page as the
// fill reaches it. Each first touch of a page is a trap into the kernel, which on some virtual
// machines costs as much as mapping the page itself. Under the sanitizers every store stays an
// ordinary allocation of its exact size, which they see as any other.

#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>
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

// Stores of at least this size (a frame, a backdrop, a decoded picture) made by LargeStoreAllocator
// start out as zeros without being written (see there).
inline constexpr std::size_t kZeroedStore = 64 * 1024;
// calloc, which writes nothing on memory fresh from the system (all a large block is, unless the
// heap reuses one), and std::free.
void* allocateZeroed(std::size_t bytes);
void freeZeroed(void* data) noexcept;

// What LargeStoreAllocator makes an element from to leave it as the memory holds it. Only the
// helpers below pass it, for stores whose every element their maker writes at once, or that fresh
// memory already holds as zeros. Assigned over an element that is there, it is a zero (an insert
// compiles that path, though one at the end never takes it).
struct LeaveUnwritten {
    template <typename T>
    operator T() const noexcept {
        return T{};
    }
};

// An allocator for pixel stores: large ones are mapped on their own (above), the rest come from the
// heap. A new store of kZeroedStore bytes and more holds zeros, which only fresh pages give for free:
// a mapping of our own, or calloc's. Elements are made as any vector's (`resize(n)` makes zeros),
// except those made from LeaveUnwritten.
template <typename T>
struct LargeStoreAllocator {
    using value_type = T;
    LargeStoreAllocator() = default;
    template <typename U>
    LargeStoreAllocator(const LargeStoreAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* made = takesOwnMapping(bytes) ? mapLargeStore(bytes)
                     : bytes >= kZeroedStore ? allocateZeroed(bytes)
                                             : ::operator new(bytes);
        if (!made) throw std::bad_alloc();
        return static_cast<T*>(made);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (takesOwnMapping(bytes))
            unmapLargeStore(p, bytes);
        else if (bytes >= kZeroedStore)
            freeZeroed(p);
        else
            ::operator delete(p);
    }
    template <typename U>
    void construct(U* p, LeaveUnwritten) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U>
    bool operator==(const LargeStoreAllocator<U>&) const noexcept {
        return true;
    }
};

namespace detail {
template <typename A>
inline constexpr bool kZeroedAllocator = false;
template <typename T>
inline constexpr bool kZeroedAllocator<LargeStoreAllocator<T>> = true;

// A store too small to hold: made anew at exactly `count` elements, none of them written yet.
template <typename T, typename A>
bool makeAnew(std::vector<T, A>& store, std::size_t count) {
    if (count <= store.capacity()) return false;
    std::vector<T, A>().swap(store);
    store.reserve(count);
    return true;
}

// Counts out LeaveUnwritten for an insert: elements appended from it are made without a write (the
// insert's loop does nothing and is compiled away).
struct Unwritten {
    using iterator_category = std::forward_iterator_tag;
    using value_type = LeaveUnwritten;
    using difference_type = std::ptrdiff_t;
    using pointer = const LeaveUnwritten*;
    using reference = LeaveUnwritten;
    std::size_t at = 0;
    LeaveUnwritten operator*() const { return {}; }
    Unwritten& operator++() {
        ++at;
        return *this;
    }
    Unwritten operator++(int) {
        Unwritten before = *this;
        ++at;
        return before;
    }
    bool operator==(const Unwritten&) const = default;
};

// `store` at `count` elements, those past its size left as the memory holds them.
template <typename T>
void resizeUnwritten(std::vector<T, LargeStoreAllocator<T>>& store, std::size_t count) {
    if (count <= store.size()) store.resize(count);
    else store.insert(store.end(), Unwritten{store.size()}, Unwritten{count});
}
} // namespace detail

// `store.assign(count, value)`, with a large store's pages mapped before they are filled. A store
// that must grow is made anew at exactly `count` elements; when it starts out as zeros (see
// LargeStoreAllocator) and zeros are asked for, it is not written at all.
template <typename T, typename A>
void assignMapped(std::vector<T, A>& store, std::size_t count, const T& value) {
    if (detail::makeAnew(store, count)) {
        if constexpr (detail::kZeroedAllocator<A> && std::is_integral_v<T>) {
            if (value == T{} && count * sizeof(T) >= kZeroedStore) {
                mapForWriting(store.data(), count * sizeof(T));
                detail::resizeUnwritten(store, count);
                return;
            }
        }
        mapForWriting(store.data(), count * sizeof(T));
    }
    store.assign(count, value);
}

// `store` at `count` elements for a caller that writes every one before anything reads it: nothing
// is written here, and what the elements hold until then is unspecified. A store made anew has its
// pages mapped ahead, as assignMapped does.
template <typename T>
void resizeForOverwrite(std::vector<T, LargeStoreAllocator<T>>& store, std::size_t count) {
    if (detail::makeAnew(store, count)) mapForWriting(store.data(), count * sizeof(T));
    detail::resizeUnwritten(store, count);
}

} // namespace platform

#pragma once
// Large stores that are written whole as soon as they are made (a frame, a backdrop, a decoded
// picture): their pages are mapped by one call before the fill, instead of one fault per page as the
// fill reaches it. Each first touch of a page is a trap into the kernel, which on some virtual
// machines costs as much as mapping the page itself. The store stays an ordinary allocation of its
// exact size, which the sanitizers see as any other.

#include <cstddef>
#include <vector>

namespace platform {

// Maps the whole pages inside [data, data + bytes) for writing. False, and nothing done, for ranges
// under 64 KB (the call would cost about what it saves) or where the system cannot (the first writes
// then map the pages, as usual).
bool mapForWriting(void* data, std::size_t bytes);

// `store.assign(count, value)`, with a large store's pages mapped before they are filled. A store
// that must grow is made anew at exactly `count` elements.
template <typename T>
void assignMapped(std::vector<T>& store, std::size_t count, const T& value) {
    if (count > store.capacity()) {
        std::vector<T>().swap(store);
        store.reserve(count);
        mapForWriting(store.data(), count * sizeof(T));
    }
    store.assign(count, value);
}

} // namespace platform

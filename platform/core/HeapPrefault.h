#pragma once
// The heap's next pages mapped by one call ahead of a burst of allocations (a graphics driver setting
// itself up, say), instead of one page fault per page as the allocations first touch them. On some
// virtual machines each such fault costs as much as mapping the page itself, and a software
// renderer touches thousands of fresh heap pages while it starts.
//
// What is mapped is ordinary free heap: the allocations that follow are taken from it as from any
// free memory. One small block is held until `release` (or the end of the object), so that the free
// space is not handed back to the system at once; released, whatever the allocations have not taken
// goes back to the system as the allocator returns any free space at the heap's top.

#include <cstddef>

namespace platform {

class HeapPrefault {
public:
    // Maps about `bytes` of fresh heap (nothing for less than a few blocks' worth).
    explicit HeapPrefault(std::size_t bytes);
    ~HeapPrefault();
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

    // How much was mapped (0 where the system cannot map ahead).
    std::size_t mapped() const { return mapped_; }
    // Lets the heap hand back what is still free; the second call does nothing.
    void release();

private:
    void* held_ = nullptr;
    std::size_t mapped_ = 0;
};

} // namespace platform

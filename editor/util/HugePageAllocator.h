#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "engine/engine/HugePages.h"

namespace lumeditor::util {

// An allocator for the large buffers a frame streams through: a block of the large-page threshold
// or more is aligned to a large page and asks for large pages, so that writing to thousands of
// places in it at once does not miss the address translations on every write. Smaller blocks are
// plain allocations.
template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - emberlume::hugePageSize) {
            throw std::bad_array_new_length();
        }
        const std::size_t bytes = roundedBytes(n);
        void* block = ::operator new(bytes, std::align_val_t(alignment(n)));
        emberlume::adviseHugePages(block, bytes);
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t n) noexcept { ::operator delete(block, std::align_val_t(alignment(n))); }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }

private:
    static bool large(std::size_t n) { return n * sizeof(T) >= emberlume::hugePageThreshold; }
    static std::size_t alignment(std::size_t n) {
        return large(n) ? emberlume::hugePageSize : std::max(alignof(T), alignof(std::max_align_t));
    }
    // Whole large pages, so that the last one is not shared with other allocations.
    static std::size_t roundedBytes(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        return large(n) ? (bytes + emberlume::hugePageSize - 1) / emberlume::hugePageSize * emberlume::hugePageSize
                        : bytes;
    }
};

}

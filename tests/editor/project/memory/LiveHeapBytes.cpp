// Counts the bytes of the program's live heap blocks by replacing the global allocation
// functions of this test program. Blocks come from malloc, so the sanitizers still see
// every allocation and its release.
#include "tests/editor/project/memory/LiveHeapBytes.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because threads may allocate at the same time; relaxed order is enough for a plain sum.
// Constant initialization makes it ready for allocations made by other static initializers.
std::atomic<long long> liveBytes{0};

void* allocate(std::size_t size) {
    // malloc(0) may return null, but operator new must return a non-null pointer for size zero.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // Counts the block's usable size, not the requested one, so release can subtract the same
    // number without storing it.
    liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        // The size must be read before free, after which the block may no longer be inspected.
        liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
        std::free(block);
    }
}

}

namespace emberlume::test {

long long liveHeapBytes() {
    return liveBytes.load(std::memory_order_relaxed);
}

}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Turns the exception from allocate into null, since nothing may leave a noexcept function.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
// The size passed in is ignored; release asks malloc for it, keeping both sides of the count
// equal.
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

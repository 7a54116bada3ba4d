#pragma once

// Replaces the global allocation functions of the test program that includes this header, so
// that a test can tell how much memory a call took at its peak. Include it from exactly one
// source file of a test program: the replacements are definitions.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

namespace emberlume::test::peakheap {

inline std::atomic<std::size_t> bytesInUse{0};
inline std::atomic<std::size_t> peakBytesInUse{0};

// Each block carries its size in front, so that the unsized delete can take it off again.
constexpr std::size_t header = 16;

inline void* countedAllocation(std::size_t size) noexcept {
    auto* block = static_cast<std::size_t*>(std::malloc(size + header));
    if (block == nullptr) {
        return nullptr;
    }
    *block = size;
    std::size_t now = bytesInUse.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peakBytesInUse.load(std::memory_order_relaxed);
    while (now > peak && !peakBytesInUse.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return reinterpret_cast<char*>(block) + header;
}

inline void countedRelease(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - header);
    bytesInUse.fetch_sub(*block, std::memory_order_relaxed);
    std::free(block);
}

}

namespace emberlume::test {

// How far above the bytes in use before the call the peak went while `call` ran.
inline std::size_t peakHeapGrowthOf(const std::function<void()>& call) {
    const std::size_t before = peakheap::bytesInUse.load();
    peakheap::peakBytesInUse.store(before);
    call();
    return peakheap::peakBytesInUse.load() - before;
}

}

void* operator new(std::size_t size) {
    if (void* block = emberlume::test::peakheap::countedAllocation(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return emberlume::test::peakheap::countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return emberlume::test::peakheap::countedAllocation(size);
}
void operator delete(void* block) noexcept { emberlume::test::peakheap::countedRelease(block); }
void operator delete(void* block, std::size_t) noexcept { emberlume::test::peakheap::countedRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { emberlume::test::peakheap::countedRelease(block); }
void operator delete[](void* block) noexcept { emberlume::test::peakheap::countedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { emberlume::test::peakheap::countedRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    emberlume::test::peakheap::countedRelease(block);
}

/*
 * Asks the kernel to back a large block with huge pages, and leaves smaller blocks alone.
 */
#include "engine/engine/HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace emberlume {

void adviseHugePages(void* block, std::size_t bytes) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (bytes < hugePageThreshold || pageSize <= 0) {
        return;
    }
    const auto mask = static_cast<std::uintptr_t>(pageSize) - 1;
    // madvise rejects an unaligned start, so with 4096-byte pages 0x12345 is rounded down to
    // 0x12000.
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~mask;
    const auto end = reinterpret_cast<std::uintptr_t>(block) + bytes;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}

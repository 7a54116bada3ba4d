#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine/ThreadPool.h"

namespace lumeditor::util {

// Runs work(0) .. work(chunks - 1) on the calling thread and the pool's workers and returns
// once all have finished; fewer than two chunks, or no pool, run on the calling thread alone.
// The calling thread takes chunks too rather than sleeping while the workers wake up. A
// failure is rethrown only after every chunk has finished, since the others still use the
// caller's data.
template <typename Work>
void runChunkTasks(emberlume::ThreadPool* pool, std::uint32_t chunks, Work work) {
    if (pool == nullptr || chunks < 2) {
        for (std::uint32_t k = 0; k < chunks; ++k) {
            work(k);
        }
        return;
    }
    pool->forEachIndex(chunks, [&work](std::size_t k) { work(static_cast<std::uint32_t>(k)); });
}

}

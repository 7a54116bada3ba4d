#pragma once

#include <cstdint>
#include <exception>

#include "engine/engine/ThreadPool.h"

namespace lumeditor::util {

// Runs work(0) .. work(chunks - 1) as pool tasks numbered 0 .. chunks - 1 and waits for them
// in turn; fewer than two chunks, or no pool, run on the calling thread. Every task is waited
// for before a failure is rethrown, since the others still use the caller's data.
template <typename Work>
void runChunkTasks(emberlume::ThreadPool* pool, std::uint32_t chunks, Work work) {
    if (pool == nullptr || chunks < 2) {
        for (std::uint32_t k = 0; k < chunks; ++k) {
            work(k);
        }
        return;
    }
    for (std::uint32_t k = 0; k < chunks; ++k) {
        pool->enqueue(k, work, k);
    }
    std::exception_ptr failure;
    for (std::uint32_t k = 0; k < chunks; ++k) {
        try {
            pool->wait(k);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}

/*
 * Checks that `runChunkTasks` calls the work once for each chunk index, with or without a pool,
 * and returns only when all chunks are done. Work counts its calls in atomics, since chunks may
 * run on several threads, and the caller reads them right after the call returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/util/ChunkTasks.h"
#include "engine/engine/ThreadPool.h"

using lumeditor::util::runChunkTasks;

TEST(ChunkTasks, EveryChunkRunsOnce) {
    auto pool = std::make_shared<emberlume::ThreadPool>(3);
    struct Row {
        std::string name;
        std::uint32_t chunks;
        bool withPool;
    };
    // With 0 chunks the counter vector is empty and nothing is compared, so that row only shows
    // that the call returns. The "no pool" row passes a null pool and still expects all 5 chunks
    // to run.
    const std::vector<Row> rows{
        {"none", 0, true}, {"one on the calling thread", 1, true}, {"fewer than the workers", 2, true},
        {"more than the workers", 11, true}, {"no pool", 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::atomic<int>> runs(row.chunks);
        runChunkTasks(row.withPool ? pool.get() : nullptr, row.chunks, [&runs](std::uint32_t k) { ++runs[k]; });
        for (std::uint32_t k = 0; k < row.chunks; ++k) {
            EXPECT_EQ(runs[k].load(), 1) << "chunk " << k;
        }
    }
}

TEST(ChunkTasks, AFailureIsRethrownAfterEveryChunkHasFinished) {
    auto pool = std::make_shared<emberlume::ThreadPool>(4);
    // The first, a middle and the last of the 8 chunks.
    for (const std::uint32_t failing : {0u, 3u, 7u}) {
        SCOPED_TRACE("chunk " + std::to_string(failing) + " fails");
        std::atomic<int> finished{0};
        auto work = [&finished, failing](std::uint32_t k) {
            if (k == failing) {
                throw std::runtime_error("chunk " + std::to_string(k));
            }
            // The others are still at work when the failure happens.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Counted after the sleep, so a rethrow that didn't wait for the other chunks would
            // leave the count below 7.
            ++finished;
        };
        try {
            runChunkTasks(pool.get(), 8, work);
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(std::string(failure.what()), "chunk " + std::to_string(failing));
        }
        EXPECT_EQ(finished.load(), 7);
    }
}

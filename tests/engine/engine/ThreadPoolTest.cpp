#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ThreadPool.h"

using emberlume::ParticleCollection;
using emberlume::ThreadPool;

namespace {

using namespace std::chrono_literals;

// Spins until `condition` holds or the deadline passes; tests use it instead of sleeping for a
// fixed time, so they stay fast and do not hang when the pool is broken.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds deadline = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A gate tasks can block on until the test opens it.
class Gate {
public:
    void open() { isOpen.store(true); }
    void pass() const {
        eventually([this] { return isOpen.load(); });
    }

private:
    std::atomic<bool> isOpen{false};
};

// --- Running and waiting ---

TEST(ThreadPoolRun, RunsEveryTaskAndWaitReturnsAfterItFinished) {
    ThreadPool pool(4);
    EXPECT_EQ(pool.workerCount(), 4u);
    std::vector<int> results(64, 0);
    for (std::uint32_t id = 0; id < results.size(); ++id) {
        pool.enqueue(id, [&results](std::uint32_t index, int factor) { results[index] = static_cast<int>(index) * factor; },
                     id, 3);
    }
    for (std::uint32_t id = 0; id < results.size(); ++id) {
        pool.wait(id);
        EXPECT_EQ(results[id], static_cast<int>(id) * 3) << "task " << id;
    }
}

TEST(ThreadPoolRun, WaitBlocksUntilTheTaskHasFinished) {
    ThreadPool pool(2);
    Gate gate;
    std::atomic<bool> finished{false};
    pool.enqueue(7, [&] {
        gate.pass();
        std::this_thread::sleep_for(20ms);
        finished.store(true);
    });
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.open();
    });
    pool.wait(7);
    EXPECT_TRUE(finished.load());
    opener.join();
}

TEST(ThreadPoolRun, WaitForAnUnknownIdReturnsAtOnce) {
    ThreadPool pool(1);
    pool.wait(12345);
    pool.enqueue(1, [] {});
    pool.wait(1);
    pool.wait(1);
}

TEST(ThreadPoolRun, ArgumentsAreCopiedAndMoveOnlyOnesAccepted) {
    ThreadPool pool(2);
    std::string original = "spark";
    const std::string* seenAddress = nullptr;
    std::string seenValue;
    pool.enqueue(
        1,
        [&](const std::string& text) {
            seenAddress = &text;
            seenValue = text;
        },
        original);
    pool.wait(1);
    EXPECT_NE(seenAddress, &original);
    EXPECT_EQ(seenValue, "spark");

    int received = 0;
    pool.enqueue(2, [&received](std::unique_ptr<int> value) { received = *value; }, std::make_unique<int>(42));
    pool.wait(2);
    EXPECT_EQ(received, 42);
}

TEST(ThreadPoolRun, TasksRunConcurrentlyOnSeveralWorkers) {
    constexpr std::uint32_t workers = 4;
    ThreadPool pool(workers);
    std::atomic<std::uint32_t> started{0};
    std::atomic<std::uint32_t> sawAll{0};
    for (std::uint32_t id = 0; id < workers; ++id) {
        pool.enqueue(id, [&] {
            started.fetch_add(1);
            if (eventually([&] { return started.load() == workers; })) {
                sawAll.fetch_add(1);
            }
        });
    }
    for (std::uint32_t id = 0; id < workers; ++id) {
        pool.wait(id);
    }
    EXPECT_EQ(sawAll.load(), workers);
}

// Several tasks under one id: waiting returns only once all of them have finished, not when
// the first one does.
TEST(ThreadPoolRun, WaitCoversEveryPendingTaskOfAnId) {
    ThreadPool pool(2);
    Gate gate;
    std::atomic<int> finished{0};
    pool.enqueue(5, [&] { finished.fetch_add(1); });
    pool.enqueue(5, [&] {
        gate.pass();
        finished.fetch_add(1);
    });
    std::thread opener([&] {
        std::this_thread::sleep_for(30ms);
        gate.open();
    });
    pool.wait(5);
    EXPECT_EQ(finished.load(), 2);
    opener.join();
}

// The engine's pattern: contiguous chunks of one collection written through offset pointers
// by different workers at once (the thread sanitizer build checks that they never overlap).
TEST(ThreadPoolRun, WorkersWriteDisjointChunksOfOneCollection) {
    ThreadPool pool(4);
    ParticleCollection particles(1000);
    particles.add(1000);
    const std::uint32_t tasks = 7;
    const std::uint32_t base = 1000 / tasks;
    const std::uint32_t remainder = 1000 % tasks;
    std::uint32_t offset = 0;
    for (std::uint32_t k = 0; k < tasks; ++k) {
        const std::uint32_t size = base + (k >= tasks - remainder ? 1 : 0);
        pool.enqueue(
            k,
            [](ParticleCollection::WritePtr p, std::uint32_t count, std::uint32_t first) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    p.id[i] = first + i;
                    p.life[i] = 0.5;
                    p.force[i] = glm::dvec3(first + i);
                }
            },
            particles.writePtr(offset), size, offset);
        offset += size;
    }
    EXPECT_EQ(offset, 1000u);
    for (std::uint32_t k = 0; k < tasks; ++k) {
        pool.wait(k);
    }
    const auto p = particles.readPtr(0);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(p.id[i], i);
        ASSERT_EQ(p.force[i], glm::dvec3(i));
    }
}

// --- Failures ---

TEST(ThreadPoolFailure, ExceptionReachesTheWaiter) {
    ThreadPool pool(2);
    pool.enqueue(3, [] { throw std::runtime_error("modifier failed on particle 17"); });
    try {
        pool.wait(3);
        FAIL() << "expected the task's exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "modifier failed on particle 17");
    }
    // Handed over once: the next wait for the id has nothing to report.
    EXPECT_NO_THROW(pool.wait(3));
}

TEST(ThreadPoolFailure, OtherTasksAndThePoolCarryOn) {
    ThreadPool pool(2);
    std::atomic<int> done{0};
    pool.enqueue(1, [&] { done.fetch_add(1); });
    pool.enqueue(2, [] { throw std::logic_error("bad chunk"); });
    pool.enqueue(3, [&] { done.fetch_add(1); });
    EXPECT_NO_THROW(pool.wait(1));
    EXPECT_THROW(pool.wait(2), std::logic_error);
    EXPECT_NO_THROW(pool.wait(3));
    EXPECT_EQ(done.load(), 2);

    pool.enqueue(2, [&] { done.fetch_add(1); });
    EXPECT_NO_THROW(pool.wait(2));
    EXPECT_EQ(done.load(), 3);
}

TEST(ThreadPoolFailure, WaitReportsTheFirstFailureOfAnIdAfterAllItsTasksFinished) {
    ThreadPool pool(1);
    std::atomic<bool> lastRan{false};
    pool.enqueue(9, [] { throw std::runtime_error("first"); });
    pool.enqueue(9, [] { throw std::runtime_error("second"); });
    pool.enqueue(9, [&] { lastRan.store(true); });
    try {
        pool.wait(9);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(lastRan.load());
    EXPECT_NO_THROW(pool.wait(9));
}

TEST(ThreadPoolFailure, NonStandardExceptionsArriveToo) {
    ThreadPool pool(1);
    pool.enqueue(1, [] { throw 42; });
    EXPECT_THROW(pool.wait(1), int);
}

// --- Batches of indices ---

TEST(ThreadPoolBatch, EveryIndexRunsExactlyOnceBeforeTheCallReturns) {
    struct Row {
        std::string name;
        std::size_t workers;
        std::size_t count;
    };
    const std::vector<Row> rows = {
        {"empty batch", 4, 0},        {"one item on four workers", 4, 1},
        {"fewer items than workers", 8, 3}, {"many items on four workers", 4, 5000},
        {"one worker", 1, 300},       {"no workers", 0, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ThreadPool pool(row.workers);
        std::vector<std::atomic<int>> runs(row.count);
        pool.forEachIndex(row.count, [&](std::size_t index) { runs[index].fetch_add(1); });
        for (std::size_t index = 0; index < row.count; ++index) {
            EXPECT_EQ(runs[index].load(), 1) << "index " << index;
        }
    }
}

// With one worker (or none) the calling thread does the whole batch; with more, the workers
// join in, never more threads at once than the pool has workers.
TEST(ThreadPoolBatch, TheCallingThreadAndTheWorkersShareTheItems) {
    struct Row {
        std::string name;
        std::size_t workers;
        std::size_t expectedThreads;
    };
    const std::vector<Row> rows = {{"no workers", 0, 1}, {"one worker", 1, 1}, {"three workers", 3, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ThreadPool pool(row.workers);
        const std::thread::id caller = std::this_thread::get_id();
        std::mutex mutex;
        std::vector<std::thread::id> seen;
        std::atomic<std::size_t> inside{0};
        std::atomic<std::size_t> mostInside{0};
        std::atomic<bool> callerTookOne{false};
        pool.forEachIndex(64, [&](std::size_t) {
            const std::size_t now = inside.fetch_add(1) + 1;
            std::size_t most = mostInside.load();
            while (now > most && !mostInside.compare_exchange_weak(most, now)) {
            }
            if (std::this_thread::get_id() == caller) {
                callerTookOne.store(true);
            }
            {
                std::lock_guard lock(mutex);
                if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end()) {
                    seen.push_back(std::this_thread::get_id());
                }
            }
            // Every item waits until as many threads as expected have arrived, so all of
            // them must be taking items at the same time.
            eventually([&] {
                std::lock_guard lock(mutex);
                return seen.size() >= row.expectedThreads;
            });
            inside.fetch_sub(1);
        });
        EXPECT_EQ(seen.size(), row.expectedThreads);
        EXPECT_LE(mostInside.load(), std::max<std::size_t>(1, row.workers));
        EXPECT_TRUE(callerTookOne.load());
    }
}

TEST(ThreadPoolBatch, WorkersJoinWhetherStillLookingForWorkOrAsleep) {
    // Right after a batch the workers still look for work without sleeping; after a pause, or
    // after a batch that wanted fewer helpers, they sleep and must be woken. Either way every
    // worker takes part in the next batch.
    struct Row {
        std::string name;
        std::chrono::milliseconds pause;
        std::size_t threadsBefore;
    };
    const std::vector<Row> rows = {{"back to back", 0ms, 3},
                                   {"after a pause", 20ms, 3},
                                   {"after a longer pause", 60ms, 3},
                                   {"right after a batch on the calling thread alone", 0ms, 1},
                                   {"right after a batch with one helper", 0ms, 2}};
    ThreadPool pool(3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int round = 0; round < 3; ++round) {
            std::this_thread::sleep_for(row.pause);
            std::atomic<int> before{0};
            pool.forEachIndex(64, [&](std::size_t) { before.fetch_add(1); }, row.threadsBefore);
            ASSERT_EQ(before.load(), 64);
            std::mutex mutex;
            std::vector<std::thread::id> seen;
            pool.forEachIndex(3, [&](std::size_t) {
                {
                    std::lock_guard lock(mutex);
                    seen.push_back(std::this_thread::get_id());
                }
                // Each item waits for all three, so the caller and both helpers must hold one
                // at the same time.
                eventually([&] {
                    std::lock_guard lock(mutex);
                    return seen.size() >= 3;
                });
            });
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 3) << "round " << round;
        }
    }
}

TEST(ThreadPoolBatch, CallersOnSeveralThreadsEachGetEveryIndexOnce) {
    // Only one batch at a time is offered to the workers without the queue; a second caller
    // meanwhile hands its seats out through the queue. Neither may lose or repeat an item.
    ThreadPool pool(3);
    std::atomic<bool> mismatch{false};
    auto caller = [&pool, &mismatch](std::size_t count) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::atomic<int>> runs(count);
            pool.forEachIndex(count, [&runs](std::size_t k) { runs[k].fetch_add(1); });
            for (const auto& r : runs) {
                if (r.load() != 1) {
                    mismatch.store(true);
                }
            }
        }
    };
    std::thread first(caller, 7);
    std::thread second(caller, 64);
    caller(3);
    first.join();
    second.join();
    EXPECT_FALSE(mismatch.load());
}

TEST(ThreadPoolBatch, AFailureIsRethrownAfterEveryItemHasFinished) {
    for (const std::size_t workers : {0u, 1u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        ThreadPool pool(workers);
        std::atomic<int> finished{0};
        try {
            pool.forEachIndex(200, [&](std::size_t index) {
                if (index == 7) {
                    throw std::runtime_error("item 7 failed");
                }
                finished.fetch_add(1);
            });
            FAIL() << "expected the item's exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 7 failed");
        }
        EXPECT_EQ(finished.load(), 199);
        // The pool carries on, and no failure is left for the next batch or for waiters by id.
        EXPECT_NO_THROW(pool.forEachIndex(10, [](std::size_t) {}));
        pool.enqueue(7, [&] { finished.fetch_add(1); });
        EXPECT_NO_THROW(pool.wait(7));
        EXPECT_EQ(finished.load(), 200);
    }
}

// Helpers of a batch sit in the same queue as tasks queued by id; they must not count for,
// or be awaited as, any id.
TEST(ThreadPoolBatch, BatchesAndTasksQueuedByIdDoNotDisturbEachOther) {
    ThreadPool pool(2);
    Gate gate;
    std::atomic<bool> taskDone{false};
    pool.enqueue(0, [&] {
        gate.pass();
        taskDone.store(true);
    });
    std::atomic<int> items{0};
    // One worker is blocked by the task: the batch is finished by the caller and the other.
    pool.forEachIndex(100, [&](std::size_t) { items.fetch_add(1); });
    EXPECT_EQ(items.load(), 100);
    EXPECT_FALSE(taskDone.load());
    gate.open();
    pool.wait(0);
    EXPECT_TRUE(taskDone.load());
}

// --- Shutdown ---

TEST(ThreadPoolShutdown, QueuedTasksRunBeforeTheDestructorReturns) {
    std::atomic<int> ran{0};
    {
        ThreadPool pool(2);
        for (std::uint32_t id = 0; id < 200; ++id) {
            pool.enqueue(id, [&] {
                std::this_thread::sleep_for(50us);
                ran.fetch_add(1);
            });
        }
    }
    EXPECT_EQ(ran.load(), 200);
}

TEST(ThreadPoolShutdown, IdlePoolShutsDownPromptly) {
    const auto start = std::chrono::steady_clock::now();
    { ThreadPool pool(8); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ThreadPoolShutdown, ExceptionsNobodyWaitsForAreDropped) {
    std::atomic<int> ran{0};
    {
        ThreadPool pool(1);
        pool.enqueue(1, [] { throw std::runtime_error("never awaited"); });
        pool.enqueue(2, [&] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 1);
}

// --- A pool without workers ---

TEST(ThreadPoolWithoutWorkers, WaitRunsTheTasksOnTheCallingThread) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.workerCount(), 0u);
    std::vector<std::uint32_t> order;
    std::thread::id ranOn;
    pool.enqueue(1, [&] { order.push_back(1); });
    pool.enqueue(2, [&] {
        order.push_back(2);
        ranOn = std::this_thread::get_id();
    });
    pool.enqueue(3, [&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    pool.wait(2);
    // First in, first out: task 1 had to run before task 2; task 3 was not needed yet.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    pool.wait(3);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(ThreadPoolWithoutWorkers, FailuresAndShutdownBehaveAlike) {
    std::atomic<int> ran{0};
    {
        ThreadPool pool(0);
        pool.enqueue(1, [] { throw std::runtime_error("inline failure"); });
        EXPECT_THROW(pool.wait(1), std::runtime_error);
        pool.enqueue(2, [&] { ran.fetch_add(1); });
    }
    EXPECT_EQ(ran.load(), 1);
}

// --- Several submitters ---

TEST(ThreadPoolConcurrency, SubmittersWithTheirOwnIdsDoNotDisturbEachOther) {
    ThreadPool pool(4);
    constexpr std::uint32_t submitters = 4;
    constexpr std::uint32_t rounds = 50;
    constexpr std::uint32_t batch = 8;
    std::vector<std::vector<std::uint32_t>> sums(submitters, std::vector<std::uint32_t>(batch, 0));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (std::uint32_t s = 0; s < submitters; ++s) {
        threads.emplace_back([&, s] {
            for (std::uint32_t round = 0; round < rounds; ++round) {
                for (std::uint32_t k = 0; k < batch; ++k) {
                    const std::uint32_t id = s * 1000 + k;
                    if (k == 3 && round % 10 == 0) {
                        pool.enqueue(id, [] { throw std::runtime_error("planned"); });
                    } else {
                        pool.enqueue(id, [&sums, s, k] { ++sums[s][k]; });
                    }
                }
                for (std::uint32_t k = 0; k < batch; ++k) {
                    try {
                        pool.wait(s * 1000 + k);
                    } catch (const std::runtime_error&) {
                        failures.fetch_add(1);
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), static_cast<int>(submitters * rounds / 10));
    for (std::uint32_t s = 0; s < submitters; ++s) {
        for (std::uint32_t k = 0; k < batch; ++k) {
            EXPECT_EQ(sums[s][k], k == 3 ? rounds - rounds / 10 : rounds) << "submitter " << s << " task " << k;
        }
    }
}

}

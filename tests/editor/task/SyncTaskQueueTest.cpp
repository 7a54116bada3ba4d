/*
 * Checks SyncTaskQueue on a single thread: a run calls the front task once, and a return value of
 * true removes it so that the next one gets its turn. Tasks built by countingTask write to a
 * shared log, which lets a test compare the exact order of calls. Further tests cover dropping the
 * front task, a task that throws, and runFor, which repeats steps within a time budget.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/task/SyncTaskQueue.h"

namespace lumeditor::task {
namespace {

// A task that records each call under its name and finishes on its n-th call.
SyncTaskQueue::Task countingTask(std::vector<std::string>& calls, std::string name, int callsToFinish) {
    // Held through a shared_ptr because the lambda's call operator is const, and so that copies of
    // the task go on counting together. With callsToFinish 2, the first call tests 1 >= 2, false,
    // and the second 2 >= 2, true.
    auto count = std::make_shared<int>(0);
    return [&calls, name, callsToFinish, count] {
        calls.push_back(name);
        return ++*count >= callsToFinish;
    };
}

TEST(SyncTaskQueueTest, RunCallsOnlyTheFrontTaskAndRemovesItWhenFinished) {
    struct Case {
        std::string name;
        int runs;
        std::vector<std::string> expectedCalls;
        std::size_t expectedSize;
    };
    // Task a needs two calls, b one, c three.
    const Case cases[] = {
        {"no run", 0, {}, 3},
        {"a not yet finished stays at the front", 1, {"a"}, 3},
        {"a finished", 2, {"a", "a"}, 2},
        {"b finished in one call", 3, {"a", "a", "b"}, 1},
        {"c needs three calls", 5, {"a", "a", "b", "c", "c"}, 1},
        {"all finished", 6, {"a", "a", "b", "c", "c", "c"}, 0},
        {"runs on an empty queue do nothing", 9, {"a", "a", "b", "c", "c", "c"}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> calls;
        SyncTaskQueue queue;
        queue.enqueue(countingTask(calls, "a", 2));
        queue.enqueue(countingTask(calls, "b", 1));
        queue.enqueue(countingTask(calls, "c", 3));
        // Five runs give a, a, b, c, c and leave c in the queue; the sixth finishes it, and runs
        // seven to nine find nothing to call.
        for (int i = 0; i < row.runs; ++i) {
            queue.run();
        }
        EXPECT_EQ(calls, row.expectedCalls);
        EXPECT_EQ(queue.size(), row.expectedSize);
        EXPECT_EQ(queue.empty(), row.expectedSize == 0);
    }
}

TEST(SyncTaskQueueTest, CancelRemovesTheFrontTaskWithoutCallingIt) {
    std::vector<std::string> calls;
    SyncTaskQueue queue;
    queue.cancel();
    EXPECT_TRUE(queue.empty());

    queue.enqueue(countingTask(calls, "a", 5));
    queue.enqueue(countingTask(calls, "b", 1));
    queue.run();
    queue.cancel();
    queue.run();
    queue.run();

    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(queue.empty());
}

TEST(SyncTaskQueueTest, AThrowingTaskLeavesRunAndStaysAtTheFrontUntilCancelled) {
    std::vector<std::string> calls;
    SyncTaskQueue queue;
    int failures = 0;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a task returning bool.
    queue.enqueue([&failures]() -> bool {
        ++failures;
        throw std::runtime_error("step failed");
    });
    queue.enqueue(countingTask(calls, "next", 1));

    EXPECT_THROW(queue.run(), std::runtime_error);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_THROW(queue.run(), std::runtime_error);
    // A count of 2 shows that the second run called the task again instead of repeating a stored
    // exception.
    EXPECT_EQ(failures, 2);

    queue.cancel();
    queue.run();
    EXPECT_EQ(calls, (std::vector<std::string>{"next"}));
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(queue.empty());
}

TEST(SyncTaskQueueTest, ASliceRunsStepsUntilTheQueueIsEmptyOrTheTimeHasPassed) {
    struct Case {
        std::string name;
        std::chrono::milliseconds slice;
        bool endless;
        std::size_t minimumCalls;
        bool emptyAfter;
    };
    const Case cases[] = {
        // A zero slice still makes the one call a frame always makes.
        {"zero slice calls once", std::chrono::milliseconds(0), true, 1, false},
        {"finite work ends the slice early", std::chrono::milliseconds(60000), false, 3 + 1, true},
        {"endless work ends with the slice", std::chrono::milliseconds(20), true, 2, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> calls;
        SyncTaskQueue queue;
        // 1 << 30 is 1073741824 calls, far more than a 20 ms slice can make, so this task stays
        // unfinished.
        queue.enqueue(countingTask(calls, "a", row.endless ? 1 << 30 : 3));
        if (!row.endless) {
            queue.enqueue(countingTask(calls, "b", 1));
        }
        const auto start = std::chrono::steady_clock::now();
        queue.runFor(row.slice);
        const auto elapsed = std::chrono::steady_clock::now() - start;

        EXPECT_GE(calls.size(), row.minimumCalls);
        EXPECT_EQ(queue.empty(), row.emptyAfter);
        if (row.endless) {
            EXPECT_GE(elapsed, row.slice);
        } else {
            // Finite work must match exactly: three calls of a and one of b make 4. Endless work
            // has only a lower bound, as its count depends on the machine's speed.
            EXPECT_EQ(calls.size(), row.minimumCalls);
        }
    }
}

}
}

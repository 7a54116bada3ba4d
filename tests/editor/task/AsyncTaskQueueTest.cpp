/*
 * Drives AsyncTaskQueue from the test thread, which calls run over and over as a frame loop would.
 * A job given to enqueue runs on another thread, and its result goes to the paired completion on
 * the thread that calls run. The tests hold the queue to enqueue order, to keeping a failed entry
 * at the front, and to waiting for jobs on cancel and destruction. Jobs and completions refer to
 * locals of the test, so those are declared before the queue and outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/task/AsyncTaskQueue.h"

namespace lumeditor::task {
namespace {

using namespace std::chrono_literals;

// Runs the queue the way frames do until it is empty, giving up after ten seconds so a fault
// fails the test instead of hanging it.
void runUntilEmpty(AsyncTaskQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!queue.empty() && std::chrono::steady_clock::now() < deadline) {
        queue.run();
    }
    ASSERT_TRUE(queue.empty()) << "the queue did not drain within ten seconds";
}

// A gate that a job waits on until the test opens it.
struct Gate {
    std::promise<void> opener;
    // Has to follow opener, because members are initialised in declaration order and this one
    // takes its future from it. A shared_future can be copied into jobs and waited on by several
    // of them.
    std::shared_future<void> opened = opener.get_future().share();
};

TEST(AsyncTaskQueueTest, CompletionsRunInEnqueueOrderEvenWhenALaterJobFinishesFirst) {
    Gate gate;
    std::atomic<bool> secondJobDone{false};
    std::vector<std::string> completions;
    AsyncTaskQueue queue;
    queue.enqueue([opened = gate.opened] { opened.wait(); return std::string("slow"); },
                  [&completions](const std::string& result) { completions.push_back(result); });
    queue.enqueue([&secondJobDone] { secondJobDone = true; return std::string("fast"); },
                  [&completions](const std::string& result) { completions.push_back(result); });

    // The flag is set before the job returns, so its result may not be ready when this loop ends.
    // The expectations below hold either way, since the first entry is still blocked.
    while (!secondJobDone) {
        std::this_thread::yield();
    }
    // These calls must return while the front job is still waiting: the gate opens further down on
    // this same thread, so a run that blocked would never get there.
    for (int frame = 0; frame < 5; ++frame) {
        queue.run();
    }
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(queue.size(), 2u);

    gate.opener.set_value();
    runUntilEmpty(queue);
    EXPECT_EQ(completions, (std::vector<std::string>{"slow", "fast"}));
}

TEST(AsyncTaskQueueTest, AtMostOneCompletionRunsPerCall) {
    std::vector<int> completions;
    AsyncTaskQueue queue;
    for (int i = 0; i < 3; ++i) {
        queue.enqueue([i] { return i; }, [&completions](const int& value) { completions.push_back(value); });
    }
    queue.enqueue([] {}, [&completions] { completions.push_back(-1); });

    std::size_t previous = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!queue.empty() && std::chrono::steady_clock::now() < deadline) {
        queue.run();
        // A call may complete nothing while the front job is still running, so the count may stay
        // or grow by one: after 2, both 2 and 3 pass, but 4 fails.
        EXPECT_LE(completions.size(), previous + 1);
        previous = completions.size();
    }
    EXPECT_EQ(completions, (std::vector<int>{0, 1, 2, -1}));
}

TEST(AsyncTaskQueueTest, AFailingJobOrCompletionThrowsOnTheCallerAndStaysAtTheFrontUntilCancelled) {
    struct Case {
        std::string name;
        bool jobThrows;
        std::string expectedMessage;
    };
    const Case cases[] = {
        {"job throws", true, "cannot open effect"},
        {"completion throws", false, "cannot apply effect"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        int completions = 0;
        int laterCompletions = 0;
        const auto caller = std::this_thread::get_id();
        std::thread::id completionThread;
        AsyncTaskQueue queue;
        queue.enqueue(
            [&row]() -> int {
                if (row.jobThrows) {
                    throw std::runtime_error(row.expectedMessage);
                }
                return 7;
            },
            [&](const int&) {
                ++completions;
                completionThread = std::this_thread::get_id();
                throw std::runtime_error("cannot apply effect");
            });
        queue.enqueue([] {}, [&laterCompletions] { ++laterCompletions; });

        std::string message;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Calls that find the job unfinished return quietly, so run is repeated until the first
        // exception. Both expected messages are non-empty, which is what ends the loop.
        while (message.empty() && std::chrono::steady_clock::now() < deadline) {
            try {
                queue.run();
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
        }
        EXPECT_EQ(message, row.expectedMessage);
        EXPECT_EQ(completions, row.jobThrows ? 0 : 1);
        if (!row.jobThrows) {
            EXPECT_EQ(completionThread, caller);
        }
        EXPECT_EQ(queue.size(), 2u);
        EXPECT_THROW(queue.run(), std::runtime_error);
        EXPECT_EQ(queue.size(), 2u);

        queue.cancel();
        runUntilEmpty(queue);
        EXPECT_EQ(laterCompletions, 1);
    }
}

TEST(AsyncTaskQueueTest, CancellingOrDestroyingWaitsForRunningJobsAndCallsNoCompletion) {
    struct Case {
        std::string name;
        bool destroy;
    };
    const Case cases[] = {
        {"cancel", false},
        {"destroy the queue", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto finishedJobs = std::make_shared<std::atomic<int>>(0);
        int completions = 0;
        auto queue = std::make_unique<AsyncTaskQueue>();
        for (int i = 0; i < 2; ++i) {
            queue->enqueue(
                [finishedJobs] {
                    // Long enough that cancel or the destructor normally starts while the jobs are
                    // running; one that did not wait would then read too low a count.
                    std::this_thread::sleep_for(30ms);
                    ++*finishedJobs;
                    return 1;
                },
                [&completions](const int&) { ++completions; });
        }
        if (row.destroy) {
            queue.reset();
            EXPECT_EQ(*finishedJobs, 2);
        } else {
            queue->cancel();
            // Both jobs sleep side by side, so the second may have finished too when the first
            // cancel returns; only the front job is certain.
            EXPECT_GE(*finishedJobs, 1);
            EXPECT_EQ(queue->size(), 1u);
            queue->cancel();
            EXPECT_EQ(*finishedJobs, 2);
            EXPECT_TRUE(queue->empty());
        }
        EXPECT_EQ(completions, 0);
    }
}

TEST(AsyncTaskQueueTest, RunAndCancelOnAnEmptyQueueDoNothing) {
    AsyncTaskQueue queue;
    queue.run();
    queue.cancel();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.size(), 0u);
}

TEST(AsyncTaskQueueTest, EveryJobRunsOnAThreadOfItsOwnAtOnce) {
    // Both jobs wait for each other: this only ends if they run at the same time.
    Gate first;
    Gate second;
    std::vector<std::thread::id> jobThreads(2);
    AsyncTaskQueue queue;
    queue.enqueue(
        [&] {
            jobThreads[0] = std::this_thread::get_id();
            first.opener.set_value();
            // Each job opens its own gate before waiting for the other; with the steps swapped,
            // both would wait for ever.
            second.opened.wait();
        },
        [] {});
    queue.enqueue(
        [&] {
            jobThreads[1] = std::this_thread::get_id();
            second.opener.set_value();
            first.opened.wait();
        },
        [] {});
    runUntilEmpty(queue);
    // Ids can be reused once a thread has ended, but here both jobs are alive together, so equal
    // ids would mean one shared thread.
    EXPECT_NE(jobThreads[0], jobThreads[1]);
    EXPECT_NE(jobThreads[0], std::this_thread::get_id());
}

}
}

#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

#include "editor/task/BusyLock.h"

namespace lumeditor::task {

// Jobs that run on threads of their own, each followed by a completion that runs on the main
// thread. All jobs run at once, but only the front task is polled, so completions run in the
// order the jobs were enqueued. Used from the main thread only, so there is no lock.
//
// Each task holds the shared result slot of its job. The slot comes from an asynchronous
// launch, whose last holder waits for the job's thread when it is destroyed: removing a task
// or destroying the queue therefore never leaves a job running on its own.
class AsyncTaskQueue {
public:
    AsyncTaskQueue() = default;
    AsyncTaskQueue(const AsyncTaskQueue&) = delete;
    AsyncTaskQueue& operator=(const AsyncTaskQueue&) = delete;
    // Destroys the tasks front to back without calling them, waiting for every running job.
    ~AsyncTaskQueue();

    // Starts `job` at once on a new thread and queues the poll that hands its result to
    // `completion`: a job returning T is completed by a completion taking const T& (the
    // result is read in place), a job returning nothing by a completion taking nothing.
    // When no thread can be started the system's error leaves here and nothing is queued.
    // `lock` tells whether the caller took the busy lock for this job.
    template <typename Job, typename Completion>
    void enqueue(Job job, Completion completion, BusyLock lock = BusyLock::notTaken);

    // Polls the front task once (waiting at most 1 ms for its job) and removes it once its
    // completion has returned. The job's exception, or the completion's, leaves here on the
    // calling thread and the task stays at the front until `cancel()`.
    void run();

    // Removes the front task without completing it; waits for its job when still running.
    void cancel() noexcept;

    // Whether the front task was queued with the busy lock taken; false for an empty queue.
    bool frontTookBusyLock() const { return !tasks.empty() && tasks.front().lock == BusyLock::taken; }

    bool empty() const { return tasks.empty(); }
    std::size_t size() const { return tasks.size(); }

    // The longest a poll waits for the front job.
    static constexpr std::chrono::milliseconds pollWait{1};

private:
    struct Entry {
        std::function<bool()> poll;
        BusyLock lock;
    };

    std::deque<Entry> tasks;
};

template <typename Job, typename Completion>
void AsyncTaskQueue::enqueue(Job job, Completion completion, BusyLock lock) {
    using Result = std::invoke_result_t<Job&>;
    std::shared_future<Result> result = std::async(std::launch::async, std::move(job)).share();
    auto poll = [result, completion = std::move(completion)]() mutable -> bool {
        // A relative wait runs on the monotonic clock: a wall-clock jump can not stretch it.
        if (result.wait_for(pollWait) != std::future_status::ready) {
            return false;
        }
        if constexpr (std::is_void_v<Result>) {
            result.get();
            completion();
        } else {
            completion(result.get());
        }
        return true;
    };
    tasks.push_back(Entry{std::move(poll), lock});
}

}

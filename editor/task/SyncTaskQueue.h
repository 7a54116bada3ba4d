#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

#include "editor/task/BusyLock.h"

namespace lumeditor::task {

// Incremental work that runs on the main thread in small steps: the front task is called
// once per step and removed when it reports that it is finished. Used from the main thread
// only, so there is no lock.
class SyncTaskQueue {
public:
    // Returns true when the task is finished.
    using Task = std::function<bool()>;

    // `lock` tells whether the caller took the busy lock for this task.
    void enqueue(Task task, BusyLock lock = BusyLock::notTaken);

    // Calls the front task once and removes it when it is finished. An exception leaves
    // here and the task stays at the front, so that `cancel()` drops exactly the failed one.
    void run();

    // Calls the front task at least once and again until the queue is empty or the slice
    // has passed, measured on the monotonic clock (a wall-clock jump must not end or stretch
    // a frame's slice). The time is checked after each call.
    void runFor(std::chrono::steady_clock::duration slice);

    // Removes the front task without calling it.
    void cancel() noexcept;

    // Whether the front task was queued with the busy lock taken; false for an empty queue.
    bool frontTookBusyLock() const { return !tasks.empty() && tasks.front().lock == BusyLock::taken; }

    bool empty() const { return tasks.empty(); }
    std::size_t size() const { return tasks.size(); }

private:
    struct Entry {
        Task task;
        BusyLock lock;
    };

    std::deque<Entry> tasks;
};

}

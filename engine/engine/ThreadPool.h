#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace emberlume {

// The program's one pool of worker threads, shared by reference counting. Callers name each
// task with an id of their choice and wait for it by id; enqueueing hands back no handle.
//
// An exception thrown by a task is kept and rethrown by the next wait for its id, so a failure
// on a worker reaches the thread that waits for it. Several tasks may be pending under one id
// at a time: waiting for the id then returns once all of them have finished.
class ThreadPool {
public:
    // Starts threadCount workers. A pool without workers runs its tasks on the thread that
    // waits for them (and at destruction), so waiting on it never hangs.
    explicit ThreadPool(std::size_t threadCount);

    // Runs every task still queued, then joins the workers. Must not be called from one of the
    // pool's own tasks.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues f with copies of the arguments under taskId and returns at once.
    template <typename F, typename... Args>
    void enqueue(std::uint32_t taskId, F&& f, Args&&... args) {
        // A task runs once, so it hands its copies on as rvalues, as std::thread does.
        auto call = [function = std::forward<F>(f), arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            std::apply(std::move(function), std::move(arguments));
        };
        // Held through a shared pointer so that callables and arguments which can only be moved
        // still fit into a copyable std::function.
        auto shared = std::make_shared<decltype(call)>(std::move(call));
        push(taskId, [shared] { (*shared)(); });
    }

    // Blocks until no task is pending under taskId; returns at once when none is. Rethrows the
    // first exception thrown by a task of this id since the previous wait for it.
    void wait(std::uint32_t taskId);

    // Runs body(0) to body(count - 1) on the calling thread and on up to count - 1 workers
    // (never more threads than the pool has workers, at least the calling thread) and returns
    // once every call has finished. The indices are handed out one by one through an atomic
    // counter, so a batch of many small items costs one wake-up per helping worker, not a
    // queued task, a lock and a wait per item. The first exception thrown by a call is rethrown
    // after every call has finished. Must not be called from one of the pool's own tasks.
    // At most maxThreads threads take part (the calling thread included; 0 counts as 1).
    void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body,
                      std::size_t maxThreads = SIZE_MAX);

    std::size_t workerCount() const { return workers.size(); }

private:
    using Task = std::function<void()>;
    struct Batch;
    // Queued tasks of forEachIndex carry this flag instead of a caller's id: nobody waits for
    // them by id.
    static constexpr std::uint64_t untracked = std::uint64_t(1) << 32;

    void push(std::uint32_t taskId, Task task);
    void pushUntracked(Task task);
    // wakeSleeper: wake a sleeping worker even when others are still looking for work.
    void queue(std::uint64_t taskId, Task task, bool wakeSleeper = false);
    // Takes a seat in the offered batch and works on it; false when there was none.
    bool joinOpenBatch();
    void workerLoop();
    bool runFrontTask();
    void run(std::uint64_t taskId, Task& task);
    void finish(std::uint64_t taskId, std::exception_ptr failure);
    bool isPending(std::uint32_t taskId);
    void shutDown();

    std::vector<std::thread> workers;
    std::deque<std::pair<std::uint64_t, Task>> tasks;
    // Number of enqueued, unfinished tasks per id.
    std::unordered_map<std::uint32_t, std::size_t> pendingTasks;
    // The first exception per id not yet handed to a waiter; guarded by pendingMutex.
    std::unordered_map<std::uint32_t, std::exception_ptr> failures;
    std::mutex queueMutex;
    std::mutex pendingMutex;
    std::condition_variable pendingCondition;
    std::condition_variable queueCondition;
    bool stop = false;
    // Workers asleep on queueCondition; guarded by queueMutex. Queuing wakes one only when
    // some are: the others still look for work without a lock through the two atomics.
    std::size_t sleeping = 0;
    std::atomic<std::size_t> queuedCount{0};
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> spinning{0};
    // The batch of a forEachIndex call that looking workers may join without the lock, and
    // the workers between reading it and holding a reference to it.
    std::atomic<Batch*> openBatch{nullptr};
    // Counts the offers, so that a worker tells a new batch from one it has tried.
    std::atomic<std::uint64_t> offers{0};
    std::atomic<std::size_t> joining{0};
    const std::size_t spinLimit;
};

}

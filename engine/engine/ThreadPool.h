#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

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

    std::size_t workerCount() const;

private:
    class Pool;

    void push(std::uint32_t taskId, std::function<void()> task);

    std::unique_ptr<Pool> pool;
};

}

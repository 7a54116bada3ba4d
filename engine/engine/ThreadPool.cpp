#include "engine/engine/ThreadPool.h"

#include <algorithm>

namespace emberlume {

// The shared state of one forEachIndex call. Helpers hold it by shared pointer, since a helper
// may only be taken from the queue after the batch has ended; such a helper finds no index
// left and never touches the body.
struct ThreadPool::Batch {
    Batch(std::size_t itemCount, const std::function<void(std::size_t)>& function)
        : body(&function), count(itemCount) {}

    void work() {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) {
                return;
            }
            try {
                (*body)(index);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                finished.notify_all();
            }
        }
    }

    void awaitAll() {
        for (std::size_t done = finished.load(std::memory_order_acquire); done != count;
             done = finished.load(std::memory_order_acquire)) {
            finished.wait(done, std::memory_order_acquire);
        }
    }

    const std::function<void(std::size_t)>* body;
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
};

// No thread ever holds queueMutex and pendingMutex at the same time.

ThreadPool::ThreadPool(std::size_t threadCount) {
    workers.reserve(threadCount);
    try {
        for (std::size_t i = 0; i < threadCount; ++i) {
            workers.emplace_back([this] { workerLoop(); });
        }
    } catch (...) {
        // A thread that could not be started must not leave the ones already running unjoined.
        shutDown();
        throw;
    }
}

ThreadPool::~ThreadPool() {
    shutDown();
    // Without workers nobody else would ever run what is still queued.
    while (runFrontTask()) {
    }
}

void ThreadPool::push(std::uint32_t taskId, Task task) {
    {
        std::lock_guard lock(pendingMutex);
        ++pendingTasks[taskId];
    }
    try {
        std::lock_guard lock(queueMutex);
        tasks.emplace_back(taskId, std::move(task));
    } catch (...) {
        // The task was never queued, so it must not stay pending.
        finish(taskId, nullptr);
        throw;
    }
    queueCondition.notify_one();
}

void ThreadPool::pushUntracked(Task task) {
    {
        std::lock_guard lock(queueMutex);
        tasks.emplace_back(untracked, std::move(task));
    }
    queueCondition.notify_one();
}

void ThreadPool::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) {
        return;
    }
    auto batch = std::make_shared<Batch>(count, body);
    const std::size_t helpers = std::min(workers.size(), count) - (workers.empty() ? 0 : 1);
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            pushUntracked([batch] { batch->work(); });
        } catch (...) {
            // Fewer helpers only means more work for the calling thread.
            break;
        }
    }
    batch->work();
    batch->awaitAll();
    if (batch->failure) {
        std::rethrow_exception(batch->failure);
    }
}

void ThreadPool::wait(std::uint32_t taskId) {
    if (workers.empty()) {
        while (isPending(taskId) && runFrontTask()) {
        }
    }
    std::exception_ptr failure;
    {
        std::unique_lock lock(pendingMutex);
        pendingCondition.wait(lock, [&] { return !pendingTasks.contains(taskId); });
        if (auto found = failures.find(taskId); found != failures.end()) {
            failure = found->second;
            failures.erase(found);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ThreadPool::workerLoop() {
    for (;;) {
        std::pair<std::uint64_t, Task> entry;
        {
            std::unique_lock lock(queueMutex);
            queueCondition.wait(lock, [this] { return stop || !tasks.empty(); });
            if (tasks.empty()) {
                // Only reached once stop is set: queued tasks are run before the workers end.
                return;
            }
            entry = std::move(tasks.front());
            tasks.pop_front();
        }
        run(entry.first, entry.second);
    }
}

bool ThreadPool::runFrontTask() {
    std::pair<std::uint64_t, Task> entry;
    {
        std::lock_guard lock(queueMutex);
        if (tasks.empty()) {
            return false;
        }
        entry = std::move(tasks.front());
        tasks.pop_front();
    }
    run(entry.first, entry.second);
    return true;
}

void ThreadPool::run(std::uint64_t taskId, Task& task) {
    std::exception_ptr failure;
    try {
        task();
    } catch (...) {
        failure = std::current_exception();
    }
    // The task's captures are released before its id is, so a waiter may rely on them being gone.
    task = nullptr;
    // Moved on, so that the waiter that rethrows the exception holds its only reference.
    finish(taskId, std::move(failure));
}

void ThreadPool::finish(std::uint64_t taskId, std::exception_ptr failure) {
    if (taskId == untracked) {
        return;
    }
    const auto id = static_cast<std::uint32_t>(taskId);
    {
        std::lock_guard lock(pendingMutex);
        auto pending = pendingTasks.find(id);
        if (pending != pendingTasks.end() && --pending->second == 0) {
            pendingTasks.erase(pending);
        }
        if (failure) {
            failures.try_emplace(id, std::move(failure));
        }
    }
    pendingCondition.notify_all();
}

bool ThreadPool::isPending(std::uint32_t taskId) {
    std::lock_guard lock(pendingMutex);
    return pendingTasks.contains(taskId);
}

void ThreadPool::shutDown() {
    {
        std::lock_guard lock(queueMutex);
        stop = true;
    }
    queueCondition.notify_all();
    for (std::thread& worker : workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

}

#include "engine/engine/ThreadPool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace emberlume {

namespace {

// How long a thread that runs out of work keeps looking for more before it sleeps. The steps
// of an engine and the passes of a frame follow each other within this time, and going to
// sleep and being woken costs tens of microseconds each on a virtual machine; a thread that
// finds nothing spends this much processor time in vain.
constexpr std::chrono::microseconds spinTime{100};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Whether ready() became true within the spin time.
template <typename Ready>
bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) {
                return true;
            }
            relax();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return ready();
        }
    }
}

}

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
        // The helpers' last items usually end within microseconds of the caller's own: looking
        // for a while first spares the caller going to sleep and the last helper waking it.
        const auto done = [this] { return finished.load(std::memory_order_acquire) == count; };
        if (spinUntil(done)) {
            return;
        }
        for (std::size_t finishedNow = finished.load(std::memory_order_acquire); finishedNow != count;
             finishedNow = finished.load(std::memory_order_acquire)) {
            finished.wait(finishedNow, std::memory_order_acquire);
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

ThreadPool::ThreadPool(std::size_t threadCount) : spinLimit(threadCount > 0 ? threadCount - 1 : 0) {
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
        queue(taskId, std::move(task));
    } catch (...) {
        // The task was never queued, so it must not stay pending.
        finish(taskId, nullptr);
        throw;
    }
}

void ThreadPool::pushUntracked(Task task) { queue(untracked, std::move(task)); }

void ThreadPool::queue(std::uint64_t taskId, Task task) {
    bool wake = false;
    {
        std::lock_guard lock(queueMutex);
        tasks.emplace_back(taskId, std::move(task));
        queuedCount.fetch_add(1, std::memory_order_relaxed);
        // A worker that is still looking for work finds the task without being woken.
        wake = sleeping > 0;
    }
    if (wake) {
        queueCondition.notify_one();
    }
}

void ThreadPool::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body,
                              std::size_t maxThreads) {
    if (count == 0) {
        return;
    }
    auto batch = std::make_shared<Batch>(count, body);
    const std::size_t threads = std::min({workers.size(), count, std::max<std::size_t>(maxThreads, 1)});
    const std::size_t helpers = threads - (workers.empty() ? 0 : 1);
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
        // All but one worker at most look for work: a batch keeps the calling thread busy
        // besides its helpers, and a spare worker spinning next to them would take its core.
        if (spinning.fetch_add(1, std::memory_order_relaxed) < spinLimit) {
            spinUntil([this] {
                return queuedCount.load(std::memory_order_relaxed) != 0 || stopping.load(std::memory_order_relaxed);
            });
        }
        spinning.fetch_sub(1, std::memory_order_relaxed);
        std::pair<std::uint64_t, Task> entry;
        {
            std::unique_lock lock(queueMutex);
            ++sleeping;
            queueCondition.wait(lock, [this] { return stop || !tasks.empty(); });
            --sleeping;
            if (tasks.empty()) {
                // Only reached once stop is set: queued tasks are run before the workers end.
                return;
            }
            entry = std::move(tasks.front());
            tasks.pop_front();
            queuedCount.fetch_sub(1, std::memory_order_relaxed);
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
        queuedCount.fetch_sub(1, std::memory_order_relaxed);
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
        stopping.store(true, std::memory_order_relaxed);
    }
    queueCondition.notify_all();
    for (std::thread& worker : workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

}

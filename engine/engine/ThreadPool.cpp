#include "engine/engine/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

// The workers, the queue and the bookkeeping of waits, behind the header so that the many
// files that name the pool do not parse the threading headers.
class ThreadPool::Pool {
public:
    explicit Pool(std::size_t threadCount);
    ~Pool();

    void push(std::uint32_t taskId, std::function<void()> task);
    void wait(std::uint32_t taskId);
    void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxThreads);
    std::size_t workerCount() const { return workers.size(); }

private:
    using Task = std::function<void()>;
    struct Batch;
    // Queued tasks of forEachIndex carry this flag instead of a caller's id: nobody waits for
    // them by id.
    static constexpr std::uint64_t untracked = std::uint64_t(1) << 32;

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

// The shared state of one forEachIndex call. Helpers hold it by shared pointer, since a helper
// may only be taken from the queue after the batch has ended; such a helper finds no index
// left and never touches the body. At most `seats` helpers join it.
struct ThreadPool::Pool::Batch : std::enable_shared_from_this<Batch> {
    Batch(std::size_t itemCount, const std::function<void(std::size_t)>& function, std::size_t helpers)
        : body(&function), count(itemCount), seats(static_cast<std::ptrdiff_t>(helpers)) {}

    bool takeSeat() { return seats.fetch_sub(1, std::memory_order_relaxed) > 0; }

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
    std::atomic<std::ptrdiff_t> seats;
    std::mutex failureMutex;
    std::exception_ptr failure;
};

// No thread ever holds queueMutex and pendingMutex at the same time.

ThreadPool::Pool::Pool(std::size_t threadCount) : spinLimit(threadCount > 0 ? threadCount - 1 : 0) {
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

ThreadPool::Pool::~Pool() {
    shutDown();
    // Without workers nobody else would ever run what is still queued.
    while (runFrontTask()) {
    }
}

void ThreadPool::Pool::push(std::uint32_t taskId, Task task) {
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

void ThreadPool::Pool::pushUntracked(Task task) { queue(untracked, std::move(task), true); }

void ThreadPool::Pool::queue(std::uint64_t taskId, Task task, bool wakeSleeper) {
    bool wake = false;
    {
        std::lock_guard lock(queueMutex);
        tasks.emplace_back(taskId, std::move(task));
        queuedCount.fetch_add(1, std::memory_order_relaxed);
        // Workers still looking for work find the tasks without being woken; waking a sleeper
        // for a task that one of them takes would only make it spin in vain.
        wake = sleeping > 0 && (wakeSleeper || tasks.size() > spinning.load(std::memory_order_relaxed));
    }
    if (wake) {
        queueCondition.notify_one();
    }
}

void ThreadPool::Pool::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body,
                              std::size_t maxThreads) {
    if (count == 0) {
        return;
    }
    const std::size_t threads = std::min({workers.size(), count, std::max<std::size_t>(maxThreads, 1)});
    const std::size_t helpers = threads - (workers.empty() ? 0 : 1);
    auto batch = std::make_shared<Batch>(count, body, helpers);
    // Workers that are looking for work join through the offer, without the queue's lock (with
    // every helper of a batch taking the lock at once, most of a short step went into waiting
    // for it); sleeping workers are woken by queued tasks for the seats the others leave. A
    // second caller finding the offer taken hands out all of its seats through the queue.
    Batch* none = nullptr;
    const bool offered = helpers > 0 && openBatch.compare_exchange_strong(none, batch.get());
    if (offered) {
        offers.fetch_add(1);
    }
    const std::size_t looking = offered ? spinning.load() : 0;
    for (std::size_t h = looking; h < helpers; ++h) {
        try {
            pushUntracked([batch] {
                if (batch->takeSeat()) {
                    batch->work();
                }
            });
        } catch (...) {
            // Fewer helpers only means more work for the calling thread.
            break;
        }
    }
    batch->work();
    batch->awaitAll();
    if (offered) {
        openBatch.store(nullptr);
        // A worker may be between reading the offer and holding its own reference.
        while (joining.load() != 0) {
            relax();
        }
    }
    if (batch->failure) {
        std::rethrow_exception(batch->failure);
    }
}

void ThreadPool::Pool::wait(std::uint32_t taskId) {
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

void ThreadPool::Pool::workerLoop() {
    std::uint64_t seenOffer = 0;
    for (;;) {
        // All but one worker at most look for work: a batch keeps the calling thread busy
        // besides its helpers, and a spare worker spinning next to them would take its core.
        // Every worker counted here looks into the queue under the lock before it sleeps.
        // A worker stays counted while it works on a batch it joined: it looks again right
        // after, so the next batch, offered at once by the same caller, counts on it.
        const bool spin = spinning.fetch_add(1) < spinLimit;
        for (;;) {
            // Each offer is tried once: a batch whose seats are taken is not worth another look.
            if (const std::uint64_t offer = offers.load(); offer != seenOffer) {
                seenOffer = offer;
                if (joinOpenBatch()) {
                    continue;
                }
            }
            if (!spin || queuedCount.load(std::memory_order_relaxed) != 0 || stopping.load(std::memory_order_relaxed)) {
                break;
            }
            const bool found = spinUntil([this, seenOffer] {
                return offers.load(std::memory_order_relaxed) != seenOffer ||
                       queuedCount.load(std::memory_order_relaxed) != 0 || stopping.load(std::memory_order_relaxed);
            });
            if (!found) {
                break;
            }
        }
        spinning.fetch_sub(1);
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

bool ThreadPool::Pool::joinOpenBatch() {
    // Counted before the offer is read: its caller waits for the count to fall before it lets
    // the batch go, so the batch read here lives until this worker holds a reference.
    joining.fetch_add(1);
    std::shared_ptr<Batch> batch;
    if (Batch* open = openBatch.load(); open != nullptr && open->takeSeat()) {
        batch = open->shared_from_this();
    }
    joining.fetch_sub(1);
    if (!batch) {
        return false;
    }
    batch->work();
    return true;
}

bool ThreadPool::Pool::runFrontTask() {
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

void ThreadPool::Pool::run(std::uint64_t taskId, Task& task) {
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

void ThreadPool::Pool::finish(std::uint64_t taskId, std::exception_ptr failure) {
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

bool ThreadPool::Pool::isPending(std::uint32_t taskId) {
    std::lock_guard lock(pendingMutex);
    return pendingTasks.contains(taskId);
}

void ThreadPool::Pool::shutDown() {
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

ThreadPool::ThreadPool(std::size_t threadCount) : pool(std::make_unique<Pool>(threadCount)) {}

ThreadPool::~ThreadPool() = default;

void ThreadPool::push(std::uint32_t taskId, std::function<void()> task) { pool->push(taskId, std::move(task)); }

void ThreadPool::wait(std::uint32_t taskId) { pool->wait(taskId); }

void ThreadPool::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxThreads) {
    pool->forEachIndex(count, body, maxThreads);
}

std::size_t ThreadPool::workerCount() const { return pool->workerCount(); }

}

/*
 * Steps a first-in, first-out queue in which `runFor` repeats `run`, so an exception from a task
 * ends the slice too.
 */
#include "editor/task/SyncTaskQueue.h"

#include <utility>

namespace lumeditor::task {

void SyncTaskQueue::enqueue(Task task, BusyLock lock) {
    tasks.push_back(Entry{std::move(task), lock});
}

void SyncTaskQueue::run() {
    if (tasks.empty()) {
        return;
    }
    // Called in place, so a task must not call `cancel` from inside its own step.
    if (tasks.front().task()) {
        tasks.pop_front();
    }
}

void SyncTaskQueue::runFor(std::chrono::steady_clock::duration slice) {
    const auto start = std::chrono::steady_clock::now();
    do {
        run();
    } while (!tasks.empty() && std::chrono::steady_clock::now() - start < slice);
}

void SyncTaskQueue::cancel() noexcept {
    if (!tasks.empty()) {
        tasks.pop_front();
    }
}

}

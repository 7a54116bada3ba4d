#include "editor/task/SyncTaskQueue.h"

#include <utility>

namespace lumeditor::task {

void SyncTaskQueue::enqueue(Task task) {
    tasks.push_back(std::move(task));
}

void SyncTaskQueue::run() {
    if (tasks.empty()) {
        return;
    }
    if (tasks.front()()) {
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

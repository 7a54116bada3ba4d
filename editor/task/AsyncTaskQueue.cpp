/*
 * Steps and drops tasks at the front of the queue; a poll that throws skips the removal, so the
 * failed task stays there.
 */
#include "editor/task/AsyncTaskQueue.h"

namespace lumeditor::task {

AsyncTaskQueue::~AsyncTaskQueue() {
    while (!tasks.empty()) {
        tasks.pop_front();
    }
}

void AsyncTaskQueue::run() {
    if (tasks.empty()) {
        return;
    }
    if (tasks.front().poll()) {
        tasks.pop_front();
    }
}

void AsyncTaskQueue::cancel() noexcept {
    if (!tasks.empty()) {
        tasks.pop_front();
    }
}

}

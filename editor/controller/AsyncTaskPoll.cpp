/*
 * Runs the job queue once and turns an exception from it into a log line, a cancelled task and an
 * error event.
 */
#include "editor/controller/AsyncTaskPoll.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "editor/events/ErrorEvent.h"

namespace lumeditor::controller {

void pollAsyncTasks(task::AsyncTaskQueue& queue, ui::UserInterfaceCallbacks& userInterface) {
    if (queue.empty()) {
        return;
    }
    try {
        queue.run();
    } catch (const std::exception& failure) {
        spdlog::error("Failed to execute task: {}", failure.what());
        // Asked before cancel(), which takes the failed task off the queue.
        const bool tookLock = queue.frontTookBusyLock();
        queue.cancel();
        if (tookLock) {
            userInterface.unlock();
        }
        ui::raiseError("Failed to execute task", failure.what());
    }
}

}

/*
 * Runs queued main-thread tasks for one time slice and turns a task's exception into a log line
 * and an error event, so it does not unwind into the caller.
 */
#include "editor/controller/SyncTaskSlice.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "editor/events/ErrorEvent.h"

namespace lumeditor::controller {

void runSyncTaskSlice(task::SyncTaskQueue& queue, ui::UserInterfaceCallbacks& userInterface,
                      std::chrono::steady_clock::duration slice) {
    if (queue.empty()) {
        return;
    }
    try {
        queue.runFor(slice);
    } catch (const std::exception& failure) {
        spdlog::error("Failed to execute task: {}", failure.what());
        // Must be read before cancel, which drops the failed front task.
        const bool tookLock = queue.frontTookBusyLock();
        queue.cancel();
        if (tookLock) {
            userInterface.unlock();
        }
        ui::raiseError("Failed to execute task", failure.what());
    }
}

}

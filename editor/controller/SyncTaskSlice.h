#pragma once

#include <chrono>

#include "editor/task/SyncTaskQueue.h"
#include "editor/ui/UserInterfaceCallbacks.h"

namespace lumeditor::controller {

// A frame's share of the main-thread tasks (preview rendering, export).
inline constexpr std::chrono::milliseconds syncTaskSlice{50};

// Calls the front task at least once and again until the queue is empty or the slice has
// passed. A task that fails is dropped and logged as "Failed to execute task: {0}", the busy
// lock ends if that task took it (a preview or export takes none), and the error event "Failed
// to execute task" carries the failure's text; the remaining tasks wait for the next frame.
void runSyncTaskSlice(task::SyncTaskQueue& queue, ui::UserInterfaceCallbacks& userInterface,
                      std::chrono::steady_clock::duration slice = syncTaskSlice);

}

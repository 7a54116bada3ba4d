#pragma once

#include "editor/task/AsyncTaskQueue.h"
#include "editor/ui/UserInterfaceCallbacks.h"

namespace lumeditor::controller {

// The frame's one poll of the job queue. A job or completion that fails is taken off the
// queue and logged as "Failed to execute task: {0}", the busy lock ends if that task took it,
// and the error event "Failed to execute task" carries the failure's text; the open project
// stays as it was, since completions only replace it once everything they need was built.
void pollAsyncTasks(task::AsyncTaskQueue& queue, ui::UserInterfaceCallbacks& userInterface);

}

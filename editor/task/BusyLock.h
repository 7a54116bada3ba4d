#pragma once

namespace lumeditor::task {

// Whether a task's owner took the editor's busy lock when it queued the task. The lock is
// counted, so a failed task gives back only a lock it took itself: ending one it never took
// would end another job's busy state (a save's) while that job still runs.
enum class BusyLock { notTaken, taken };

}

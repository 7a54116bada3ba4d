#pragma once

namespace lumeditor::ui {

// The open project is about to be replaced or closed. Broadcast at once, never queued, by
// whoever drops the project, while it still exists: anything that reads its effect on its own
// (a running export) must let go of it before it goes away.
struct ProjectClosingEvent {};

}

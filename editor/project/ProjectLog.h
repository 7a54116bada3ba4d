#pragma once

#include <functional>
#include <string>

namespace lumeditor::project {

enum class ProjectLogLevel { debug, info, warning, error };

// Where the project's own log lines go. The application routes them to its logger at
// start-up; unrouted lines are dropped, so the project works without a log.
using ProjectLogSink = std::function<void(ProjectLogLevel level, const std::string& message)>;

void projectLogSink(ProjectLogSink sink);
void projectLog(ProjectLogLevel level, const std::string& message);

}

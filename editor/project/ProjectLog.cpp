#include "editor/project/ProjectLog.h"

#include <utility>

namespace lumeditor::project {

namespace {

ProjectLogSink& installedSink() {
    static ProjectLogSink sink;
    return sink;
}

}

void projectLogSink(ProjectLogSink sink) {
    installedSink() = std::move(sink);
}

void projectLog(ProjectLogLevel level, const std::string& message) {
    const auto& sink = installedSink();
    if (sink) {
        sink(level, message);
    }
}

}

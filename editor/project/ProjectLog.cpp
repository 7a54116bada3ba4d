/*
 * Sends project log lines to one process-wide sink when one is installed and otherwise to spdlog's
 * default logger. Mesh import messages pass through the same function, so an installed sink sees
 * them too.
 */
#include "editor/project/ProjectLog.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "editor/assets/MeshImport.h"

namespace lumeditor::project {

namespace {

// The static is built on first use, so logging works even from another static's initializer.
ProjectLogSink& installedSink() {
    static ProjectLogSink sink;
    return sink;
}

spdlog::level::level_enum spdlogLevel(ProjectLogLevel level) {
    switch (level) {
    case ProjectLogLevel::debug:
        return spdlog::level::debug;
    case ProjectLogLevel::info:
        return spdlog::level::info;
    case ProjectLogLevel::warning:
        return spdlog::level::warn;
    case ProjectLogLevel::error:
        // Leaves the switch for the return below it, which also gives a value outside the enum the
        // error level.
        break;
    }
    return spdlog::level::err;
}

}

void projectLogSink(ProjectLogSink sink) {
    installedSink() = std::move(sink);
}

// Without an installed sink the lines go to the editor's log, which the application makes
// spdlog's default logger at start-up.
void projectLog(ProjectLogLevel level, const std::string& message) {
    const auto& sink = installedSink();
    if (sink) {
        sink(level, message);
        return;
    }
    // The default logger is null after spdlog::shutdown; the line is then dropped.
    if (auto logger = spdlog::default_logger()) {
        logger->log(spdlogLevel(level), message);
    }
}

void logMeshImportMessages(const assets::MeshImportMessages& messages) {
    for (const auto& error : messages.errors) {
        projectLog(ProjectLogLevel::error, error);
    }
    for (const auto& warning : messages.warnings) {
        projectLog(ProjectLogLevel::warning, warning);
    }
}

}

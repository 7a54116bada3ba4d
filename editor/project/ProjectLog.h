#pragma once

#include <functional>
#include <string>

namespace lumeditor::assets {
struct MeshImportMessages;
}

namespace lumeditor::project {

enum class ProjectLogLevel { debug, info, warning, error };

// The project's own log lines go to the editor's log (spdlog's default logger). Tests install a
// sink of their own to see them; an empty sink goes back to the log.
using ProjectLogSink = std::function<void(ProjectLogLevel level, const std::string& message)>;

void projectLogSink(ProjectLogSink sink);
void projectLog(ProjectLogLevel level, const std::string& message);

// What the mesh parser reports about a file that still loaded: its errors at error level, then
// its warnings at warning level.
void logMeshImportMessages(const assets::MeshImportMessages& messages);

}

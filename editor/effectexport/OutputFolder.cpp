#include "editor/effectexport/OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "editor/platform/SaveTarget.h"

namespace lumeditor::effectexport {

namespace {

// The errno value that keeps the folder from being written into, or 0.
int folderError(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
    // New files need write permission on the folder, and search permission to be reached.
    return ::access(folder.c_str(), W_OK | X_OK) != 0 ? errno : 0;
}

}

void requireWritableOutputFolder(const std::filesystem::path& outputPath) {
    // The writer follows a link at the target and writes its file where the link points: that
    // folder is the one to write into, wherever the link itself lies.
    std::error_code linkError;
    const std::filesystem::path written = platform::resolveSaveTarget(outputPath, linkError);
    const std::filesystem::path folder = written.has_parent_path() ? written.parent_path() : std::filesystem::path(".");
    const int error = linkError ? linkError.value() : folderError(folder);
    if (error != 0) {
        throw std::runtime_error("Can not write into the folder \"" + folder.generic_string() + "\": " +
                                 std::strerror(error));
    }
}

}

#include "editor/platform/SaveTarget.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace lumeditor::platform {

// Link by link rather than by canonical paths: those resolve only links whose target exists, so
// a save to a link to a file not written yet would replace the link itself. The path is not
// normalised either: "folder/../x" names x beside where "folder" leads, which need not be the
// folder that holds the link.
std::filesystem::path resolveSaveTarget(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::filesystem::path current = path;
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        std::error_code status;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, status))) {
            return current;
        }
        std::filesystem::path target = std::filesystem::read_symlink(current, status);
        if (status) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return current;
}

bool namesNoFile(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return name.empty() || name == "." || name == "..";
}

std::filesystem::path withDefaultExtension(const std::filesystem::path& path, std::string_view extension) {
    if (namesNoFile(path) || path.filename().has_extension()) {
        return path;
    }
    std::filesystem::path written = path;
    written += extension;
    return written;
}

}

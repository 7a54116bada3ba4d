#pragma once

#include <filesystem>
#include <vector>

namespace lumeditor::settings {

// The open project's file and the recently used project files, newest first.
struct ProjectSettings {
    bool operator==(const ProjectSettings& other) const = default;

    std::filesystem::path active;
    std::vector<std::filesystem::path> recent;
};

}

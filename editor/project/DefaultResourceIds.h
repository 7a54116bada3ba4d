#pragma once

#include <filesystem>
#include <string>

#include "editor/project/ResourceHash.h"

// The ids under which the default files are loaded into every new project. Whoever refers to
// a default resource builds its id here, so the reference and the loaded resource agree.
namespace lumeditor::project {

inline std::string defaultImageResourceId(const std::filesystem::path& path) {
    return path.filename().generic_string() + std::to_string(assets::ResourceHash(path, false)());
}

inline std::string defaultMeshResourceId(const std::filesystem::path& path) {
    return path.filename().generic_string() +
           std::to_string(assets::ResourceHash(path, assets::MeshNormalsAutoGeneration::none, false)());
}

}

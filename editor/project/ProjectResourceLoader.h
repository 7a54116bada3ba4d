#pragma once

#include <filesystem>

#include "editor/assets/MeshNormalsAutoGeneration.h"
#include "engine/effect/ImageResource.h"
#include "engine/effect/MeshResource.h"

namespace lumeditor::project {

// Reads the image and mesh files that a project takes into its resources. The project asks
// through this interface so that the file readers stay in the import code; failures are
// exceptions whose text names the file.
class ProjectResourceLoader {
public:
    virtual ~ProjectResourceLoader() = default;

    virtual emberlume::ImageResource loadImage(const std::filesystem::path& path, emberlume::ColorSpace colorSpace,
                                               bool flipVertically) const = 0;
    virtual emberlume::MeshResource loadMesh(const std::filesystem::path& path,
                                             assets::MeshNormalsAutoGeneration normals,
                                             bool reverseNormals) const = 0;
};

}

#pragma once

#include <filesystem>

#include "engine/asset/MaterialAsset.h"

namespace lumeditor::assets {

// Saves the asset as a material file of the current layout, indented by four blanks. The
// file is replaced only by the complete text (temporary file beside it, then a rename);
// a failure raises std::runtime_error "Failed to write file" with the path, and the
// serialiser's errors pass unchanged.
void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset);

}

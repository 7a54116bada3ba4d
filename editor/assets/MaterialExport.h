#pragma once

#include <filesystem>
#include <string>

#include "engine/asset/MaterialAsset.h"

namespace lumeditor::assets {

// Saves the asset as a material file of the current layout, indented by four blanks. The
// file is replaced only by the complete text (temporary file beside it, then a rename);
// a failure raises std::runtime_error "Failed to write file" with the path, and the
// serialiser's errors pass unchanged. A text longer than loadMaterial reads is refused as
// writeMaterialText refuses it.
void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset);

// Writes material file text the same way. A text longer than loadMaterial reads
// (maxMaterialFileBytes) is refused before the file is touched: std::runtime_error "Failed to
// write file" with the path, the text's size and the limit.
void writeMaterialText(const std::filesystem::path& path, const std::string& text);

}

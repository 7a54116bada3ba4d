#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset/MaterialAsset.h"

namespace lumeditor::assets {

// Largest material file that is read.
constexpr std::uint64_t maxMaterialFileBytes = std::uint64_t(256) << 20;

// Messages about a file that still loaded (or was retried), for the caller to log.
using MaterialImportWarnings = std::vector<std::string>;

// Reads a material file of the current layout, or, when that fails, of the layout of
// version 8; the first failure becomes a warning and the caller sees the second reader's
// error. A path that is not a regular file raises std::runtime_error at once. The warnings are
// not optional: a caller that drops them hides from the user why a file loaded differently.
emberlume::MaterialAsset loadMaterial(const std::filesystem::path& path, MaterialImportWarnings& warnings);

// Reads material file text of version 8: the same material and image members as the current
// layout under another version number. The JSON library's and the resource readers' errors
// pass unchanged; another version raises "Unsupported material asset version " and the value.
emberlume::MaterialAsset deserializeMaterialAsset1p7(const std::string& text);

}

#include "editor/assets/MaterialExport.h"

#include <stdexcept>
#include <string>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/MaterialImport.h"
#include "editor/platform/ReplacingOutputFile.h"

namespace lumeditor::assets {

void writeMaterialText(const std::filesystem::path& path, const std::string& text) {
    // A file that loadMaterial refuses could be saved and never opened again: the old file stays.
    if (text.size() > maxMaterialFileBytes) {
        throw std::runtime_error("Failed to write file: " + quotedPath(path) + ": " + std::to_string(text.size()) +
                                 " bytes are more than the limit of " + std::to_string(maxMaterialFileBytes) +
                                 " bytes that a material file may hold");
    }
    try {
        platform::ReplacingOutputFile file(path);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const platform::FileWriteError&) {
        throw std::runtime_error("Failed to write file: " + quotedPath(path));
    }
}

void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset) {
    writeMaterialText(path, emberlume::serializeMaterialAsset(asset, 4));
}

}

#include "editor/assets/MaterialExport.h"

#include <cerrno>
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
    } catch (const platform::FileWriteError& error) {
        // A file the user keeps from being written (or in a folder they may not write) is named
        // as such: that much they can mend.
        throw std::runtime_error("Failed to write file: " + quotedPath(path) +
                                 (error.errorNumber() == EACCES ? ": " + error.cause() : std::string()));
    }
}

void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset) {
    writeMaterialText(path, emberlume::serializeMaterialAsset(asset, 4));
}

}

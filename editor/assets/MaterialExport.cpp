#include "editor/assets/MaterialExport.h"

#include <stdexcept>
#include <string>

#include "editor/assets/AssetFileAccess.h"
#include "editor/platform/ReplacingOutputFile.h"

namespace lumeditor::assets {

void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset) {
    const std::string text = emberlume::serializeMaterialAsset(asset, 4);
    try {
        platform::ReplacingOutputFile file(path);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const platform::FileWriteError&) {
        throw std::runtime_error("Failed to write file: " + quotedPath(path));
    }
}

}

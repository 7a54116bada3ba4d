#include "editor/assets/MaterialExport.h"

#include <stdexcept>
#include <string>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/AtomicFileWriter.h"

namespace lumeditor::assets {

void writeMaterial(const std::filesystem::path& path, const emberlume::MaterialAsset& asset) {
    const std::string text = emberlume::serializeMaterialAsset(asset, 4);
    AtomicFileWriter file(path);
    if (!file.write(text.data(), text.size()) || !file.commit()) {
        throw std::runtime_error("Failed to write file: " + quotedPath(path));
    }
}

}

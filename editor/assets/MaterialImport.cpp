/*
 * Loads a material file by trying the current layout first and the version 8 layout second. The
 * text is read once and handed to both readers, so a failure to read the file does not start the
 * second attempt. The reason for the first failure is kept as a warning even if the second reader
 * throws too.
 */
#include "editor/assets/MaterialImport.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "editor/assets/AssetFileAccess.h"
#include "engine/asset/AssetFileVersion.h"
#include "engine/asset/AssetText.h"

namespace lumeditor::assets {
namespace {

constexpr std::uint32_t materialVersion1p7 = 8;

}

emberlume::MaterialAsset loadMaterial(const std::filesystem::path& path, MaterialImportWarnings& warnings) {
    // With an error code the query does not throw, so an inaccessible path ends in the same
    // message as a missing one.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Material file not found: " + quotedPath(path));
    }
    const std::string text = readFileText(path, maxMaterialFileBytes);
    try {
        return emberlume::deserializeMaterialAsset(text);
    } catch (const std::exception& currentLayoutError) {
        warnings.push_back(std::string("Failed to deserialize material asset (") + currentLayoutError.what() +
                           "), parsing as material asset of Emberlume 1.7");
    }
    return deserializeMaterialAsset1p7(text);
}

emberlume::MaterialAsset deserializeMaterialAsset1p7(const std::string& text) {
    const nlohmann::ordered_json document = emberlume::parseAssetText(text.data(), text.size());
    emberlume::checkAssetFileVersion(document, materialVersion1p7, "Unsupported material asset version ");
    emberlume::MaterialAsset asset;
    // Both members are optional: a missing one leaves the asset's default. Images that are not a
    // JSON object make get_ref throw.
    if (const auto material = document.find("material"); material != document.end()) {
        asset.material() = material->get<emberlume::MaterialResource>();
    }
    if (const auto images = document.find("images"); images != document.end()) {
        for (const auto& [id, image] : images->get_ref<const nlohmann::ordered_json::object_t&>()) {
            asset.images().emplace(id, image.get<emberlume::ImageResource>());
        }
    }
    return asset;
}

}

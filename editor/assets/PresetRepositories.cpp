/*
 * Builds the preset repositories by pairing a loader with the extensions it accepts; each loader
 * writes into the warnings list that it is handed.
 */
#include "editor/assets/PresetRepositories.h"

#include "editor/assets/MaterialImport.h"
#include "editor/assets/PaletteImport.h"

namespace lumeditor::assets {

namespace {

constexpr const char* materialExtension = ".emmt";

}

AssetRepository<emberlume::MaterialAsset> makeMaterialRepository() {
    return AssetRepository<emberlume::MaterialAsset>(
        [](const std::filesystem::path& path, std::vector<std::string>& warnings) {
            return loadMaterial(path, warnings);
        },
        {materialExtension});
}

// One loader serves all the palette extensions, since the first line decides the format.
AssetRepository<Palette> makePaletteRepository() {
    return AssetRepository<Palette>(
        [](const std::filesystem::path& path, std::vector<std::string>& warnings) {
            return loadPalette(path, warnings);
        },
        paletteFileTypes);
}

}

#pragma once

#include "editor/assets/AssetRepository.h"
#include "editor/assets/Palette.h"
#include "engine/asset/MaterialAsset.h"

namespace lumeditor::assets {

// The two repositories of preset files that the user interface owns, with their loaders and
// extensions. What the loaders notice about files that still load (a material read in the
// earlier layout, a palette cut to Palette::maxColors) joins each repository's warnings, for
// the owner to log after loading with log::logWarnings.
AssetRepository<emberlume::MaterialAsset> makeMaterialRepository();
AssetRepository<Palette> makePaletteRepository();

}

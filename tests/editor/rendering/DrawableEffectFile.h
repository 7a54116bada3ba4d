#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/assets/AssetFileAccess.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffect.h"
#include "tests/support/TestDataFiles.h"

namespace emberlume::test {

// Image effects whose cost grows with a radius or kernel; the others keep the chain long
// enough to show, while the suite stays fast under the sanitizers.
inline bool costlyImageEffect(const ImageEffect& effect) {
    static const std::vector<std::string> costly{"effect_hblur",     "effect_vblur",    "effect_motionblur",
                                                 "effect_bilateral", "effect_kuwahara", "effect_sharpen",
                                                 "effect_outline"};
    return std::find(costly.begin(), costly.end(), effect.type()) != costly.end();
}

// The effect file tests/data/valid/<name>.emfx, made ready to draw quickly.
inline EffectAsset readDrawableEffect(const std::string& name) {
    EffectAsset asset = deserializeEffectAsset(readTestDataFile("valid/" + name + ".emfx"));
    std::erase_if(asset.imageEffectSettings().effects, costlyImageEffect);
    return asset;
}

// The effect presets shipped in data/effects, sorted by path.
inline std::vector<std::filesystem::path> shippedEffectPresets() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(EMBERLUME_SHIPPED_DATA_DIR) / "effects")) {
        if (entry.path().extension() == ".emfx") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A shipped preset, made ready to draw quickly like the test effects.
inline EffectAsset readDrawablePreset(const std::filesystem::path& path) {
    EffectAsset asset = deserializeEffectAsset(lumeditor::assets::readFileText(path, std::uint64_t(1) << 24));
    std::erase_if(asset.imageEffectSettings().effects, costlyImageEffect);
    return asset;
}

}

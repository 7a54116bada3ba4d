#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffect.h"
#include "support/TestDataFiles.h"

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

}

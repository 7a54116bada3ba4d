#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/asset/EffectAsset.h"
#include "engine/asset/ImageEffect.h"
#include "engine/effect/ParticleEmitter.h"
#include "support/TestDataFiles.h"

namespace emberlume::test {

// Emitters of the test files may name particle types that do not exist (a damaged file); a
// frame of such an effect fails as a whole, so those ids are dropped before drawing.
inline void dropDanglingParticleTypes(Effect& effect) {
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(node.get())) {
            std::vector<id_t> kept;
            for (auto id : emitter->particleTypes()) {
                if (effect.particleTypes().contains(id)) {
                    kept.push_back(id);
                }
            }
            emitter->particleTypes(kept);
        }
    }
}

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
    dropDanglingParticleTypes(asset.effect());
    std::erase_if(asset.imageEffectSettings().effects, costlyImageEffect);
    return asset;
}

}

#include "editor/project/StoredEffectLimits.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "editor/project/AccelerationGridCells.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleTypeCollection.h"

namespace lumeditor::project {

namespace {

void requireCount(const char* what, std::uint64_t before, std::uint64_t after, std::uint64_t limit) {
    if (after > limit && after > before) {
        throw std::out_of_range("The effect would hold " + std::to_string(after) + " " + what +
                                ", more than the limit of " + std::to_string(limit));
    }
}

}

void requireStoredEffectLimits(const emberlume::EffectAsset& before, const emberlume::EffectAsset& after) {
    requireAccelerationGridBudget(before.effect().sceneGraph(), after.effect().sceneGraph());
    requireCount("particle types", before.effect().particleTypes().count(), after.effect().particleTypes().count(),
                 emberlume::ParticleTypeCollection::maxFileTypeCount);
    requireCount("effect inputs", before.effect().inputs().size(), after.effect().inputs().size(),
                 emberlume::Effect::maxFileInputCount);
    requireCount("triggers", before.effect().triggers().size(), after.effect().triggers().size(),
                 emberlume::Effect::maxFileTriggerCount);
    requireCount("image effects", before.imageEffectSettings().effects.size(),
                 after.imageEffectSettings().effects.size(), emberlume::ImageEffectSettings::maxStoredEffectCount);
}

}

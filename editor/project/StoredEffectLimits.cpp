/*
 * Compares an effect before and after an edit, one count at a time, and throws at the first that
 * grew past its limit. The asset overload runs the effect's checks first and then adds the image
 * effects.
 */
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
    // Both conditions are needed. With a limit of 100, going from 99 to 101 or from 120 to 121
    // throws, while 120 to 110 passes although it is still over the limit.
    if (after > limit && after > before) {
        throw std::out_of_range("The effect would hold " + std::to_string(after) + " " + what +
                                ", more than the limit of " + std::to_string(limit));
    }
}

}

void requireStoredEffectLimits(const emberlume::Effect& before, const emberlume::Effect& after) {
    // Grid cells have a check of their own, working on the whole scene graphs instead of two
    // counts.
    requireAccelerationGridBudget(before.sceneGraph(), after.sceneGraph());
    requireCount("particle types", before.particleTypes().count(), after.particleTypes().count(),
                 emberlume::ParticleTypeCollection::maxFileTypeCount);
    requireCount("effect inputs", before.inputs().size(), after.inputs().size(), emberlume::Effect::maxFileInputCount);
    requireCount("triggers", before.triggers().size(), after.triggers().size(), emberlume::Effect::maxFileTriggerCount);
}

void requireStoredEffectLimits(const emberlume::EffectAsset& before, const emberlume::EffectAsset& after) {
    requireStoredEffectLimits(before.effect(), after.effect());
    requireCount("image effects", before.imageEffectSettings().effects.size(),
                 after.imageEffectSettings().effects.size(), emberlume::ImageEffectSettings::maxStoredEffectCount);
}

}

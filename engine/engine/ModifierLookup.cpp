/*
 * Resolves the ids of a runtime instance against the effect, with a fallback result for ids it no
 * longer holds.
 */
#include "engine/engine/ModifierLookup.h"

#include "engine/effect/Effect.h"

namespace emberlume {

const ParticleType* findParticleType(const Effect& effect, ParticleRuntimeId runtimeId) {
    const ParticleTypeCollection& types = effect.particleTypes();
    return types.contains(runtimeId.particleTypeId) ? &types.at(runtimeId.particleTypeId) : nullptr;
}

glm::dvec3 emitterPosition(const Effect& effect, const RuntimeContext& context, ParticleRuntimeId runtimeId) {
    const SceneGraph& sceneGraph = effect.sceneGraph();
    if (!sceneGraph.contains(runtimeId.emitterId)) {
        // The origin adds nothing when a caller uses the result as an offset.
        return glm::dvec3(0.0);
    }
    return sceneGraph.globalTransform(runtimeId.emitterId, context, true).position();
}

}

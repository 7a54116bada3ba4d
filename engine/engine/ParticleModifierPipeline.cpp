#include "engine/engine/ParticleModifierPipeline.h"

#include "engine/effect/Effect.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

void ParticleModifierPipeline::prepare(const Effect& effect, const RuntimeContext& runtimeContext) {
    sizeModifier.prepare(effect, runtimeContext);
    colorModifier.prepare(effect, runtimeContext);
    accelerationModifier.prepare(effect, runtimeContext);
    forceModifier.prepare(effect, runtimeContext);
    collisionModifier.prepare(effect, runtimeContext);
    motionPathModifier.prepare(effect, runtimeContext);
    rotationModifier.prepare(effect, runtimeContext);
    coordinate2dModifier.prepare(effect, runtimeContext);
    integrationModifier.prepare(effect, runtimeContext);
    lifeModifier.prepare(effect, runtimeContext);
}

void ParticleModifierPipeline::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                                   ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    const ParticleType* type = findParticleType(*effect, runtimeId);
    if (particleCount == 0 || type == nullptr) {
        return;
    }
    const glm::dvec3 emitter = emitterPosition(*effect, runtimeContext, runtimeId);
    const double deltaTime = runtimeContext.deltaTime();

    sizeModifier.apply(*type, particles, particleCount);
    colorModifier.apply(*type, particles, particleCount);
    accelerationModifier.apply(*type, emitter, particles, particleCount);
    forceModifier.run(effect, runtimeContext, runtimeId, particles, particleCount);
    collisionModifier.run(effect, runtimeContext, runtimeId, particles, particleCount);
    motionPathModifier.apply(*type, particles, particleCount);
    rotationModifier.apply(*type, deltaTime, particles, particleCount);
    coordinate2dModifier.apply(effect->is3d(), particles, particleCount);
    integrationModifier.apply(*type, emitter, deltaTime, particles, particleCount);
    lifeModifier.apply(deltaTime, particles, particleCount);
}

}

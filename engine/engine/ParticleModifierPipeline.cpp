#include "engine/engine/ParticleModifierPipeline.h"

#include <algorithm>

#include "engine/effect/Effect.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

namespace {

ParticleCollection::WritePtr advanced(const ParticleCollection::WritePtr& p, std::uint32_t offset) {
    return {p.id + offset,
            p.parentId + offset,
            p.life + offset,
            p.lifespan + offset,
            p.position + offset,
            p.globalPosition + offset,
            p.velocity + offset,
            p.force + offset,
            p.rotation + offset,
            p.initialRotation + offset,
            p.angularVelocity + offset,
            p.size + offset,
            p.initialSize + offset,
            p.color + offset,
            p.colorVariance + offset};
}

}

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

// Every stage treats each particle on its own, so the chain may run block by block: a block
// stays in the core's cache from the first stage to the last instead of streaming the whole
// instance through memory once per stage, and the results are the same bit for bit.
void ParticleModifierPipeline::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                                   ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    const ParticleType* type = findParticleType(*effect, runtimeId);
    if (type == nullptr) {
        // The particle type was removed from the effect: nothing can age or move these
        // particles any more, so they end now and the next step's removal drops them instead
        // of leaving them frozen in place for ever.
        std::fill(particles.life, particles.life + particleCount, endedLife);
        return;
    }
    if (particleCount == 0) {
        return;
    }
    const glm::dvec3 emitter = emitterPosition(*effect, runtimeContext, runtimeId);
    for (std::uint32_t offset = 0; offset < particleCount; offset += blockSize) {
        const std::uint32_t count = std::min(blockSize, particleCount - offset);
        runBlock(*effect, runtimeContext, *type, emitter, advanced(particles, offset), count);
    }
}

void ParticleModifierPipeline::runBlock(const Effect& effect, const RuntimeContext& runtimeContext,
                                        const ParticleType& type, const glm::dvec3& emitter,
                                        ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    const double deltaTime = runtimeContext.deltaTime();
    double speeds[blockSize];
    sizeModifier.apply(type, particles, particleCount, speeds);
    colorModifier.applyPrepared(type, particles, particleCount);
    accelerationModifier.apply(type, emitter, particles, particleCount, speeds);
    forceModifier.apply(effect, runtimeContext, type, particles, particleCount);
    collisionModifier.apply(runtimeContext, type, particles, particleCount);
    motionPathModifier.apply(type, particles, particleCount);
    rotationModifier.apply(type, deltaTime, particles, particleCount);
    coordinate2dModifier.apply(effect.is3d(), particles, particleCount);
    integrationModifier.apply(type, emitter, deltaTime, particles, particleCount);
    lifeModifier.apply(deltaTime, particles, particleCount);
}

}

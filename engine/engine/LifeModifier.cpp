/*
 * Advances the normalised age of particles, without looking at the effect or the instance.
 */
#include "engine/engine/LifeModifier.h"

namespace emberlume {

void LifeModifier::run(const Effect*, RuntimeContext runtimeContext, ParticleRuntimeId,
                       ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    apply(runtimeContext.deltaTime(), particles, particleCount);
}

void LifeModifier::apply(double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount) {
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        // A step of 0.1 with a lifespan of 2 adds 0.05.
        particles.life[i] += deltaTime / particles.lifespan[i];
    }
}

}

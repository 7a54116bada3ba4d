/*
 * Moves the particles of one runtime instance forward by one step, reading the force that is
 * already stored for each of them. The instance method resolves type and emitter position once,
 * then hands plain values to the static pass.
 */
#include "engine/engine/IntegrationModifier.h"

#include "engine/effect/ParticleType.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

void IntegrationModifier::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                              ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*type, emitterPosition(*effect, runtimeContext, runtimeId), runtimeContext.deltaTime(), particles,
              particleCount);
    }
}

void IntegrationModifier::apply(const ParticleType& type, const glm::dvec3& emitterPosition, double deltaTime,
                                ParticleCollection::WritePtr particles, std::uint32_t particleCount) {
    const glm::dvec3 offset = type.positionRelative() ? emitterPosition : glm::dvec3(0.0);
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        // With velocity 2, force 10 and a step of 0.1, the velocity becomes 3 and the position
        // moves by 0.3, not 0.2.
        const glm::dvec3 velocity = particles.velocity[i] + particles.force[i] * deltaTime;
        const glm::dvec3 position = particles.position[i] + velocity * deltaTime;
        particles.velocity[i] = velocity;
        particles.position[i] = position;
        particles.globalPosition[i] = position + offset;
    }
}

}

#include "engine/engine/MotionPathModifier.h"

#include "engine/effect/ParticleType.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

namespace {

// Below this force the path does not steer at all, so a type without a path costs nothing.
constexpr double minPathForce = 0.1;

}

void MotionPathModifier::run(const Effect* effect, RuntimeContext, ParticleRuntimeId runtimeId,
                             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*type, particles, particleCount);
    }
}

void MotionPathModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                               std::uint32_t particleCount) {
    const double pathForce = type.motionPathForce().result();
    // Written so that a NaN force steers nothing either.
    if (!(pathForce >= minPathForce)) {
        return;
    }
    const CurveReader<glm::dvec3> path(type.motionPath());
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const glm::dvec3 velocity = particles.velocity[i];
        const glm::dvec3 predicted = particles.position[i] + velocity * 0.1 + (particles.force[i] * 0.1) * 0.1;
        const glm::dvec3 target = path.at(particles.life[i] + 0.01);
        particles.force[i] = particles.force[i] + (target - predicted) * pathForce - velocity;
    }
}

}

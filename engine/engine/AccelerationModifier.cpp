/*
 * Sets each particle's force from two curves of its type, both read at the particle's life: one
 * acts along the velocity, the other along the line to the emitter. The member run looks up the
 * type and the emitter position once, and apply uses them for all particles.
 */
#include "engine/engine/AccelerationModifier.h"

#include "engine/effect/ParticleType.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"
#include "engine/engine/UnitVector.h"

namespace emberlume {

namespace {

// The unit vector from the vector and its length, or zero for a vector without direction (a
// particle at rest or on the emitter, or one whose speed has decayed below what a length can
// express).
glm::dvec3 directionOf(const glm::dvec3& v, double length) {
    if (!isDirectionLength(length)) {
        return glm::dvec3(0.0);
    }
    return v * (1.0 / length);
}

}

void AccelerationModifier::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                               ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    // The effect must not be null. Without a matching type the forces keep their previous values.
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*type, emitterPosition(*effect, runtimeContext, runtimeId), particles, particleCount);
    }
}

void AccelerationModifier::apply(const ParticleType& type, const glm::dvec3& emitterPosition,
                                 ParticleCollection::WritePtr particles, std::uint32_t particleCount,
                                 const double* speeds) {
    const CurveReader<double> acceleration(type.acceleration());
    const CurveReader<double> radialAcceleration(type.radialAcceleration());
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        const double life = CurveReader<double>::clampPosition(particles.life[i]);
        const glm::dvec3& velocity = particles.velocity[i];
        // Given speeds must be the lengths of the current velocities, or alongMotion is no unit
        // vector.
        const double speed = speeds != nullptr ? speeds[i] : glm::length(velocity);
        const glm::dvec3 alongMotion = directionOf(velocity, speed);
        // Points from the particle to the emitter, so a positive radial value pulls inwards: with
        // the emitter at the origin, a particle at (2, 0, 0) and a value of 3, this part is (-3,
        // 0, 0).
        const glm::dvec3 offset = emitterPosition - particles.globalPosition[i];
        const glm::dvec3 towardsEmitter = directionOf(offset, glm::length(offset));
        // Assigns and does not add, so a force stored earlier is lost.
        particles.force[i] =
            alongMotion * acceleration.atClamped(life) + towardsEmitter * radialAcceleration.atClamped(life);
    }
}

}

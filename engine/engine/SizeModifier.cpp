/*
 * Recomputes every size from the particle's life, initial size and velocity, never from its
 * previous size, so repeating a pass on unchanged particles gives the same result.
 */
#include "engine/engine/SizeModifier.h"

#include <glm/glm.hpp>

#include "engine/effect/ParticleType.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

void SizeModifier::run(const Effect* effect, RuntimeContext, ParticleRuntimeId runtimeId,
                       ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*type, particles, particleCount);
    }
}

void SizeModifier::apply(const ParticleType& type, ParticleCollection::WritePtr particles,
                         std::uint32_t particleCount, double* speeds) {
    const CurveReader<glm::dvec3> sizeOverLife(type.size());
    const CurveReader<glm::dvec3> stretch(type.stretch());
    for (std::uint32_t i = 0; i < particleCount; ++i) {
        // Clamped once, for both curve reads below.
        const double life = CurveReader<double>::clampPosition(particles.life[i]);
        const glm::dvec3 size = sizeOverLife.atClamped(life) * particles.initialSize[i];
        const double speed = glm::length(particles.velocity[i]);
        // Stretch acts per axis in proportion to size: size 2, stretch 0.5 and speed 3 give 2 +
        // 0.5 * 2 * 3 = 5.
        particles.size[i] = size + stretch.atClamped(life) * size * speed;
        // A given array must hold at least particleCount entries.
        if (speeds != nullptr) {
            speeds[i] = speed;
        }
    }
}

}

#include "engine/engine/RotationModifier.h"

#include "engine/effect/ParticleType.h"
#include "engine/engine/CurveReader.h"
#include "engine/engine/ModifierLookup.h"

namespace emberlume {

void RotationModifier::run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                           ParticleCollection::WritePtr particles, std::uint32_t particleCount) const {
    if (const ParticleType* type = findParticleType(*effect, runtimeId)) {
        apply(*type, runtimeContext.deltaTime(), particles, particleCount);
    }
}

void RotationModifier::apply(const ParticleType& type, double deltaTime, ParticleCollection::WritePtr particles,
                             std::uint32_t particleCount) {
    const CurveReader<glm::dvec3> rotation(type.rotation());
    const CurveReader<glm::dvec3> rotationBySpeed(type.rotationBySpeed());
    switch (type.rotationMode()) {
        case RotationMode::angle:
            for (std::uint32_t i = 0; i < particleCount; ++i) {
                const double life = CurveReader<double>::clampPosition(particles.life[i]);
                particles.rotation[i] = rotation.atClamped(life) + particles.initialRotation[i] +
                                        rotationBySpeed.atClamped(life) * glm::length(particles.velocity[i]);
            }
            break;
        case RotationMode::velocity:
            for (std::uint32_t i = 0; i < particleCount; ++i) {
                const double life = CurveReader<double>::clampPosition(particles.life[i]);
                glm::dvec3 angle =
                    particles.rotation[i] + (rotation.atClamped(life) + particles.angularVelocity[i]) * deltaTime;
                angle += rotationBySpeed.atClamped(life) * glm::length(particles.velocity[i]) * deltaTime;
                particles.rotation[i] = angle;
            }
            break;
        default:
            break;
    }
}

}

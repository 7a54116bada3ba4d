#include "engine/engine/RotationModifier.h"

#include <vector>

#include <glm/glm.hpp>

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

namespace {

// Whether every entry of the cache is zero (either sign), as a curve of the default zero is.
bool allZero(const std::vector<glm::dvec3>& cache) {
    for (const glm::dvec3& entry : cache) {
        if (entry != glm::dvec3(0.0)) {
            return false;
        }
    }
    return true;
}

// The speed the rotation by speed is multiplied with. Where that curve is zero everywhere, the
// squared speed gives the same products bit for bit without the square root: a zero times a
// finite non-negative number is a zero of the curve entry's sign, and an infinite or NaN
// squared speed has an infinite or the same NaN root, which makes the same NaN.
template <bool zeroBySpeed>
double speedFactor(const glm::dvec3& velocity) {
    if constexpr (zeroBySpeed) {
        return glm::dot(velocity, velocity);
    } else {
        return glm::length(velocity);
    }
}

template <bool zeroBySpeed>
void rotate(const ParticleType& type, double deltaTime, ParticleCollection::WritePtr particles,
            std::uint32_t particleCount) {
    const CurveReader<glm::dvec3> rotation(type.rotation());
    const CurveReader<glm::dvec3> rotationBySpeed(type.rotationBySpeed());
    switch (type.rotationMode()) {
        case RotationMode::angle:
            for (std::uint32_t i = 0; i < particleCount; ++i) {
                const double life = CurveReader<double>::clampPosition(particles.life[i]);
                particles.rotation[i] = rotation.atClamped(life) + particles.initialRotation[i] +
                                        rotationBySpeed.atClamped(life) * speedFactor<zeroBySpeed>(particles.velocity[i]);
            }
            break;
        case RotationMode::velocity:
            for (std::uint32_t i = 0; i < particleCount; ++i) {
                const double life = CurveReader<double>::clampPosition(particles.life[i]);
                glm::dvec3 angle =
                    particles.rotation[i] + (rotation.atClamped(life) + particles.angularVelocity[i]) * deltaTime;
                angle += rotationBySpeed.atClamped(life) * speedFactor<zeroBySpeed>(particles.velocity[i]) * deltaTime;
                particles.rotation[i] = angle;
            }
            break;
        default:
            break;
    }
}

}

void RotationModifier::apply(const ParticleType& type, double deltaTime, ParticleCollection::WritePtr particles,
                             std::uint32_t particleCount) {
    if (allZero(type.rotationBySpeed().result().cache())) {
        rotate<true>(type, deltaTime, particles, particleCount);
    } else {
        rotate<false>(type, deltaTime, particles, particleCount);
    }
}

}

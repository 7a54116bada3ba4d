#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// Semi-implicit Euler: the force updates the velocity, the new velocity the position. The
// global position follows the position, offset by the emitter for position-relative types.
class IntegrationModifier final {
public:
    static void apply(const ParticleType& type, const glm::dvec3& emitterPosition, double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

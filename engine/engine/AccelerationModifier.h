#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// The first modifier to write a step's force: it overwrites the force with the type's
// acceleration along the direction of motion plus its radial acceleration towards the
// emitter.
class AccelerationModifier final {
public:
    static void apply(const ParticleType& type, const glm::dvec3& emitterPosition, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// In angle mode the type's rotation is the angle over life; in velocity mode it is an
// angular velocity over life that accumulates into the rotation. Both add rotation by speed.
class RotationModifier final {
public:
    static void apply(const ParticleType& type, double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

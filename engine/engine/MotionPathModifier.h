#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// Steers particles along the type's motion path: a force towards the path point slightly
// ahead of each particle's age, from the position predicted a tenth of a second ahead. The
// path is compared with the position, which is emitter-relative for position-relative types.
class MotionPathModifier final {
public:
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

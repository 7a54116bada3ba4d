#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// Sets each particle's size from the type's size over life times its size factor, stretched
// by its speed.
class SizeModifier final {
public:
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

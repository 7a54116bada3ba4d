#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class ParticleType;

// Sets each particle's colour from the type's colour and opacity over life, shifted in hue,
// saturation and value by the particle's colour offsets and scaled by its opacity factor.
class ColorModifier final {
public:
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

// Keeps the particles of 2D effects in the plane: no motion or force along z and no rotation
// other than the 2D angle (rotation x).
class Coordinate2dModifier final {
public:
    static void apply(bool is3d, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

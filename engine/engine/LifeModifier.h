#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine/ParticleCollection.h"

namespace emberlume {

// Ages each particle by the step over its lifespan; a life above 1 marks it dead.
class LifeModifier final {
public:
    static void apply(double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

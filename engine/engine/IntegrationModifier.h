#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// Semi-implicit Euler: the force updates the velocity, the new velocity the position. The
// global position follows the position, offset by the emitter for position-relative types.
class IntegrationModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1.
    static void apply(const ParticleType& type, const glm::dvec3& emitterPosition, double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

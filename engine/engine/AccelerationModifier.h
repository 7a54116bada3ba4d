#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// The first modifier to write a step's force: it overwrites the force with the type's
// acceleration along the direction of motion plus its radial acceleration towards the
// emitter.
class AccelerationModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1.
    // Where `speeds` is given it holds each particle's speed, |velocity| as the size stage
    // measured it (the stages between leave the velocity alone), so the square root is not
    // taken twice.
    static void apply(const ParticleType& type, const glm::dvec3& emitterPosition,
                      ParticleCollection::WritePtr particles, std::uint32_t particleCount,
                      const double* speeds = nullptr);
};

}

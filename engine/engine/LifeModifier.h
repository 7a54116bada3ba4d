#pragma once

#include <cstdint>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

// Ages each particle by the step over its lifespan; a life above 1 marks it dead.
class LifeModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1.
    static void apply(double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

#pragma once

#include <cstdint>

#include "engine/engine/ParticleModifier.h"

namespace emberlume {

// The pipeline's collision stage. It does not act on particles yet: the colliders' per-step
// objects are built in prepare and read in run, so that run stays const and safe on the
// worker threads of the multi-threaded engine.
class CollisionModifier final : public ParticleModifier {
public:
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;
};

}

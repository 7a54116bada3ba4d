#pragma once

#include <cstdint>

#include "engine/engine/ParticleModifier.h"

namespace emberlume {

// The pipeline's force-field stage. It does not act on particles yet: the fields' per-step
// snapshots are taken in prepare and read in run, so that run stays const and safe on the
// worker threads of the multi-threaded engine.
class ForceModifier final : public ParticleModifier {
public:
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;
};

}

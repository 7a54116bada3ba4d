#pragma once

#include <cstdint>

#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/RuntimeContext.h"
#include "engine/engine/ParticleCollection.h"

namespace emberlume {

class Effect;

// One stage of the per-step particle update. `prepare` runs once per step on the engine's
// thread before any `run` of that step and may take snapshots of the effect; `run` then
// updates particles 0 to particleCount - 1 of one runtime instance in place. The
// multi-threaded engine calls `run` concurrently for disjoint ranges of one instance, so
// `run` is const, reads only the effect and what `prepare` stored, and writes only the
// particles of its own range: running ranges 0-99 and 100-199 equals running 0-199.
class ParticleModifier {
public:
    virtual ~ParticleModifier() = default;

    virtual void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
                     ParticleCollection::WritePtr particles, std::uint32_t particleCount) const = 0;
    virtual void prepare(const Effect& effect, const RuntimeContext& runtimeContext) = 0;
};

}

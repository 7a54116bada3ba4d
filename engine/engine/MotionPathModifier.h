#pragma once

#include <cstdint>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// Steers particles along the type's motion path: a force towards the path point slightly
// ahead of each particle's age, from the position predicted a tenth of a second ahead. The
// path is compared with the position, which is emitter-relative for position-relative types.
class MotionPathModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1.
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

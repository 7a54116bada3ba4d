#pragma once

#include <cstdint>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// Sets each particle's size from the type's size over life times its size factor, stretched
// by its speed.
class SizeModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1. Where `speeds` is given it
    // receives each particle's speed, which the acceleration stage needs again.
    static void apply(const ParticleType& type, ParticleCollection::WritePtr particles, std::uint32_t particleCount,
                      double* speeds = nullptr);
};

}

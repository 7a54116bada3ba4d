#pragma once

#include <cstdint>

#include "engine/engine/ParticleCollection.h"
#include "engine/engine/ParticleModifier.h"

namespace emberlume {

class ParticleType;

// In angle mode the type's rotation is the angle over life; in velocity mode it is an
// angular velocity over life that accumulates into the rotation. Both add rotation by speed.
class RotationModifier final : public ParticleModifier {
public:
    // Looks up what the pass needs for the runtime instance and applies it; an instance whose
    // particle type the effect does not hold is left alone.
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect&, const RuntimeContext&) override {}

    // The pass itself, over particles 0 to particleCount - 1.
    static void apply(const ParticleType& type, double deltaTime, ParticleCollection::WritePtr particles, std::uint32_t particleCount);
};

}

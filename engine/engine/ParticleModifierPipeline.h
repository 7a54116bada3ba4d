#pragma once

#include <cstdint>

#include "engine/engine/AccelerationModifier.h"
#include "engine/engine/CollisionModifier.h"
#include "engine/engine/ColorModifier.h"
#include "engine/engine/Coordinate2dModifier.h"
#include "engine/engine/ForceModifier.h"
#include "engine/engine/IntegrationModifier.h"
#include "engine/engine/LifeModifier.h"
#include "engine/engine/MotionPathModifier.h"
#include "engine/engine/ParticleModifier.h"
#include "engine/engine/RotationModifier.h"
#include "engine/engine/SizeModifier.h"

namespace emberlume {

class ParticleType;

// The fixed chain that updates a runtime instance's particles in every step: size, colour,
// acceleration, force fields, collisions, motion path, rotation, 2D coordinates, integration
// and life. `prepare` lets the force and collision stages take their snapshots of the step;
// `run` is const and keeps no state, so the multi-threaded engine runs it on disjoint ranges
// of one instance at once. The particle type and the emitter position are looked up once per
// call, not once per stage or particle.
class ParticleModifierPipeline final : public ParticleModifier {
public:
    void run(const Effect* effect, RuntimeContext runtimeContext, ParticleRuntimeId runtimeId,
             ParticleCollection::WritePtr particles, std::uint32_t particleCount) const override;
    void prepare(const Effect& effect, const RuntimeContext& runtimeContext) override;

    // Particles taken through the whole chain at a time: the arrays of a block (about 300
    // bytes a particle) fit in a core's second-level cache.
    static constexpr std::uint32_t blockSize = 1024;
    // The life given to the particles of a particle type that the effect no longer holds: past
    // the end, so that the next step removes them.
    static constexpr double endedLife = 2.0;

private:
    void runBlock(const Effect& effect, const RuntimeContext& runtimeContext, const ParticleType& type,
                  const glm::dvec3& emitter, ParticleCollection::WritePtr particles, std::uint32_t particleCount) const;

    SizeModifier sizeModifier;
    ColorModifier colorModifier;
    AccelerationModifier accelerationModifier;
    ForceModifier forceModifier;
    CollisionModifier collisionModifier;
    MotionPathModifier motionPathModifier;
    RotationModifier rotationModifier;
    IntegrationModifier integrationModifier;
    LifeModifier lifeModifier;
    Coordinate2dModifier coordinate2dModifier;
};

}

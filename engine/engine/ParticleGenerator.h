#pragma once

#include <cstdint>

#include "engine/common/Id.h"
#include "engine/effect/RuntimeContext.h"
#include "engine/engine/ParticleEmission.h"

namespace emberlume {

class Effect;
class ParticleRuntimeInstance;
class ParticleRuntimeInstanceCollection;

// Particle emission for one engine on one effect: ParticleEmission reading the effect's
// current scene graph, particle types and dimension at every call, so that edits of the
// effect between steps take effect at the next one.
class ParticleGenerator {
public:
    ParticleGenerator(const Effect& effect, ParticleRuntimeInstanceCollection& particleRuntimeInstances);

    void reset() { emission.reset(); }
    void seed(std::uint32_t seed) { emission.seed(seed); }

    void generate(const RuntimeContext& context);
    std::uint32_t generate(ParticleRuntimeInstance& instance, std::uint32_t count, const RuntimeContext& context,
                           bool useTriggers);
    std::uint32_t generate(ParticleRuntimeInstance& instance, const ParticleRuntimeInstance& parent,
                           std::uint32_t count, std::uint32_t parentIndex, const RuntimeContext& context);
    // The engines' spawn request; the engines check beforehand that the emitter is primary.
    void generate(id_t emitterId, id_t particleTypeId, std::uint32_t count, double time);

    std::uint32_t nextParticleId() const { return emission.nextParticleId(); }

private:
    EmissionScene scene() const;

    const Effect& effect;
    ParticleEmission emission;
};

}

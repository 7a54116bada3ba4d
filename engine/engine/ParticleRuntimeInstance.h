#pragma once

#include <cstdint>
#include <optional>

#include "engine/common/Id.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/engine/ParticleCollection.h"

namespace emberlume {

// The live particles of one (particle emitter, particle type) pair and the emission state of
// that pair. The state sits here rather than in the generator so that it follows the pair:
// it survives reordering of the scene and is gone with the pair.
class ParticleRuntimeInstance {
public:
    ParticleRuntimeInstance(id_t emitterId, id_t typeId, std::uint32_t capacity);

    // Back to the freshly built state; the particle storage is kept, not freed.
    void reset();

    id_t emitterId() const { return emitter; }
    id_t typeId() const { return type; }
    ParticleRuntimeId id() const { return ParticleRuntimeId(emitter, type); }

    ParticleCollection& particles() { return particleCollection; }
    const ParticleCollection& particles() const { return particleCollection; }
    // Particles still to emit; the fraction below one carries over to the next step.
    double& emissionCount() { return pendingEmission; }
    double emissionCount() const { return pendingEmission; }
    // The next cell of ordered grid emission.
    std::uint32_t& emitterGridIndex() { return gridIndex; }
    std::uint32_t emitterGridIndex() const { return gridIndex; }
    // The simulation time at the start of the last step of positive length that took the
    // emission of the instance's primary emitter; none before the first. A burst at the start
    // looks back to it.
    std::optional<double>& lastStepTime() { return previousStepTime; }
    std::optional<double> lastStepTime() const { return previousStepTime; }

private:
    id_t emitter;
    id_t type;
    ParticleCollection particleCollection;
    double pendingEmission = 0.0;
    std::uint32_t gridIndex = 0;
    std::optional<double> previousStepTime;
};

}

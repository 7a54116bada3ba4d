#pragma once

#include <cstdint>

#include "engine/common/Id.h"
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

class Effect;
class ParticleCollection;

// The simulation of one effect, advanced by steps that the caller chooses. Between steps the
// particles of every (emitter, particle type) pair can be read; the set of pairs follows the
// effect at every step, so it may lag behind an edit until the next `advance`.
class EffectEngine {
public:
    virtual ~EffectEngine() = default;

    // Moves the simulated time forward by exactly deltaTime (0 included).
    virtual void advance(double deltaTime) = 0;
    // Time 0 and no trigger activations; with resetParticles every particle goes and particle
    // ids restart at 0. The random sequence is not restarted (use `seed`).
    virtual void restart(bool resetParticles) = 0;
    virtual void seed(std::uint32_t seed) = 0;
    // Fires a trigger of the effect in the middle of the coming step; a trigger fires once
    // until the next restart, and ids the effect does not hold are ignored.
    virtual void activateTrigger(id_t triggerId) = 0;
    // Adds particles at once to every pair of a primary emitter, or to one pair.
    virtual void spawnParticles(id_t emitterId, std::uint32_t count, double time) = 0;
    virtual void spawnParticles(id_t emitterId, id_t particleTypeId, std::uint32_t count, double time) = 0;
    // Null when the pair has no runtime instance.
    virtual const ParticleCollection* particles(id_t emitterId, id_t particleTypeId) const = 0;
    virtual std::uint32_t particleCount(id_t emitterId, id_t particleTypeId) const = 0;
    virtual std::uint32_t particleCount() const = 0;
    // The time, step and trigger activations the next step will see.
    virtual RuntimeContext runtimeContext() const = 0;
    virtual const Effect& effect() const = 0;
};

}

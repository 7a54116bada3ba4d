#pragma once

#include <cstdint>

#include "engine/engine/EffectEngine.h"
#include "engine/engine/ParticleGenerator.h"
#include "engine/engine/ParticleModifierPipeline.h"
#include "engine/engine/ParticleRuntimeInstanceCollection.h"

namespace emberlume {

// The engine that does everything on the calling thread. A step brings the runtime instances
// in step with the effect, emits, prepares the pipeline once, then for every instance drops
// the particles that died in the previous step and runs the pipeline over the rest.
//
// The effect is not owned: it must outlive the engine and may be edited between steps. The
// engine is neither copied nor moved, because its generator refers to its instances.
class SingleThreadedEffectEngine : public EffectEngine {
public:
    SingleThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity);
    SingleThreadedEffectEngine(const SingleThreadedEffectEngine&) = delete;
    SingleThreadedEffectEngine& operator=(const SingleThreadedEffectEngine&) = delete;

    void advance(double deltaTime) override;
    void restart(bool resetParticles) override;
    void seed(std::uint32_t seed) override;
    void activateTrigger(id_t triggerId) override;
    void spawnParticles(id_t emitterId, std::uint32_t count, double time) override;
    void spawnParticles(id_t emitterId, id_t particleTypeId, std::uint32_t count, double time) override;
    const ParticleCollection* particles(id_t emitterId, id_t particleTypeId) const override;
    std::uint32_t particleCount(id_t emitterId, id_t particleTypeId) const override;
    std::uint32_t particleCount() const override;
    RuntimeContext runtimeContext() const override;
    const Effect& effect() const override { return simulatedEffect; }

    std::uint32_t particleCapacity() const { return capacity; }

protected:
    // The modifier pass of one runtime instance in a step. An engine that spreads the pass
    // over worker threads replaces this; the pipeline's `run` works on any index range.
    virtual void modifyParticles(ParticleRuntimeInstance& instance, const RuntimeContext& context);
    // Called once the pass has been started for every instance, before the step's time is
    // added: an engine whose passes are still running elsewhere waits for them here.
    virtual void finishModifying() {}

    const ParticleModifierPipeline& pipeline() const { return particleModifierPipeline; }

private:
    bool isPrimaryEmitter(id_t emitterId) const;
    void addToTime(double stepLength);

    const Effect& simulatedEffect;
    ParticleRuntimeInstanceCollection particleRuntimeInstances;
    std::uint32_t capacity;
    double time = 0.0;
    // What the last addition of a step to `time` lost to rounding, given back with the next one.
    double timeCompensation = 0.0;
    double deltaTime = 0.0;
    RuntimeContext::TriggerActivationTimes triggerActivationTimes;
    ParticleGenerator particleGenerator;
    ParticleModifierPipeline particleModifierPipeline;
};

}

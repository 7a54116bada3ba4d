#include "engine/engine/SingleThreadedEffectEngine.h"

#include <cmath>

#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"

namespace emberlume {

SingleThreadedEffectEngine::SingleThreadedEffectEngine(const Effect& effect, std::uint32_t particleCapacity)
    : simulatedEffect(effect),
      capacity(particleCapacity),
      particleGenerator(effect, particleRuntimeInstances) {}

void SingleThreadedEffectEngine::advance(double stepLength) {
    deltaTime = stepLength;
    // Triggers activated from here on reach only later steps.
    const RuntimeContext context = runtimeContext();
    particleRuntimeInstances.match(simulatedEffect, capacity);
    particleGenerator.generate(context);
    particleModifierPipeline.prepare(simulatedEffect, context);
    for (ParticleRuntimeInstance& instance : particleRuntimeInstances) {
        modifyParticles(instance, context);
    }
    finishModifying();
    addToTime(stepLength);
}

void SingleThreadedEffectEngine::addToTime(double stepLength) {
    // A compensated (Kahan) sum: the time reads the rounded sum of the steps however many there
    // were, where plain additions drift by a rounding a step (100 steps of 0.01 s read
    // 1.0000000000000007, and an emitter whose lifetime ends at 1 s counted as ended a step
    // early).
    const double corrected = stepLength - timeCompensation;
    const double sum = time + corrected;
    timeCompensation = (sum - time) - corrected;
    // An infinite time or step leaves nothing to compensate, and its NaN must not reach the
    // later steps.
    if (!std::isfinite(timeCompensation)) {
        timeCompensation = 0.0;
    }
    time = sum;
}

void SingleThreadedEffectEngine::modifyParticles(ParticleRuntimeInstance& instance, const RuntimeContext& context) {
    ParticleCollection& particles = instance.particles();
    particles.removeDead();
    particleModifierPipeline.run(&simulatedEffect, context, instance.id(), particles.writePtr(0), particles.count());
}

void SingleThreadedEffectEngine::restart(bool resetParticles) {
    time = 0.0;
    timeCompensation = 0.0;
    deltaTime = 0.0;
    triggerActivationTimes.clear();
    if (resetParticles) {
        particleGenerator.reset();
    }
}

void SingleThreadedEffectEngine::seed(std::uint32_t seed) { particleGenerator.seed(seed); }

void SingleThreadedEffectEngine::activateTrigger(id_t triggerId) {
    if (!simulatedEffect.triggers().contains(triggerId) || triggerActivationTimes.contains(triggerId)) {
        return;
    }
    // The middle of the coming step, assuming it is as long as the last one.
    triggerActivationTimes.emplace(triggerId, time + 0.5 * deltaTime);
}

bool SingleThreadedEffectEngine::isPrimaryEmitter(id_t emitterId) const {
    const SceneGraph& sceneGraph = simulatedEffect.sceneGraph();
    if (!sceneGraph.contains(emitterId)) {
        return false;
    }
    const auto* emitter = dynamic_cast<const ParticleEmitter*>(&sceneGraph.at(emitterId));
    return emitter != nullptr && emitter->primary();
}

void SingleThreadedEffectEngine::spawnParticles(id_t emitterId, std::uint32_t count, double spawnTime) {
    if (!isPrimaryEmitter(emitterId)) {
        return;
    }
    for (ParticleRuntimeInstance& instance : particleRuntimeInstances) {
        if (instance.emitterId() == emitterId) {
            particleGenerator.generate(instance, count, RuntimeContext(spawnTime, 0.0), false);
        }
    }
}

void SingleThreadedEffectEngine::spawnParticles(id_t emitterId, id_t particleTypeId, std::uint32_t count,
                                                double spawnTime) {
    if (isPrimaryEmitter(emitterId)) {
        particleGenerator.generate(emitterId, particleTypeId, count, spawnTime);
    }
}

const ParticleCollection* SingleThreadedEffectEngine::particles(id_t emitterId, id_t particleTypeId) const {
    const ParticleRuntimeInstance* instance = particleRuntimeInstances.find(emitterId, particleTypeId);
    return instance ? &instance->particles() : nullptr;
}

std::uint32_t SingleThreadedEffectEngine::particleCount(id_t emitterId, id_t particleTypeId) const {
    const ParticleCollection* collection = particles(emitterId, particleTypeId);
    return collection ? collection->count() : 0;
}

std::uint32_t SingleThreadedEffectEngine::particleCount() const {
    std::uint32_t total = 0;
    for (const ParticleRuntimeInstance& instance : particleRuntimeInstances) {
        total += instance.particles().count();
    }
    return total;
}

RuntimeContext SingleThreadedEffectEngine::runtimeContext() const {
    return RuntimeContext(time, deltaTime, triggerActivationTimes);
}

}

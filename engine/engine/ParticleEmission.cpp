#include "engine/engine/ParticleEmission.h"

#include <cmath>

#include "engine/common/Transform.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/effect/SceneGraph.h"
#include "engine/engine/ParticleInitialization.h"
#include "engine/engine/ParticleRuntimeInstanceCollection.h"

namespace emberlume {

namespace {

using EmissionMode = ParticleEmitter::EmissionMode;

// The emitter's velocity is estimated over this much earlier time.
constexpr double velocityWindow = 0.1;

const ParticleEmitter* findEmitter(const SceneGraph& sceneGraph, id_t id) {
    if (!sceneGraph.contains(id)) {
        return nullptr;
    }
    return dynamic_cast<const ParticleEmitter*>(&sceneGraph.at(id));
}

const ParticleType* findType(const ParticleTypeCollection& types, id_t id) {
    return types.contains(id) ? &types.at(id) : nullptr;
}

// The whole particles of the pending emission that fit into the collection. The pending
// amount is compared with the free room before it is converted, so that a huge or infinite
// count never reaches an integer conversion; a NaN amount (from a NaN count) is dropped.
std::uint32_t particlesToEmit(double& pending, const ParticleCollection& particles) {
    if (std::isnan(pending)) {
        pending = 0.0;
        return 0;
    }
    if (pending < 0.0) {
        return 0;
    }
    const std::uint32_t room = particles.capacity() - particles.count();
    return pending >= static_cast<double>(room) ? room : static_cast<std::uint32_t>(pending);
}

// Emitted by a primary emitter in a step of length dt at emitter time tau.
double primaryEmission(EmissionMode mode, const AnimatedProperty<double>& count, double tau, double duration,
                       double dt) {
    switch (mode) {
        case EmissionMode::continuous:
            return dt * count.at(tau / duration);
        case EmissionMode::burst_start:
            return dt > tau ? count.at(0.0) : 0.0;
        case EmissionMode::burst_end:
            return tau > duration - dt ? count.at(1.0) : 0.0;
        default:
            return 0.0;
    }
}

// Emitted from one parent particle of life `life` and lifespan `lifespan`. A burst at the end
// fires for a parent that has just died: dead particles are removed only after emission.
double secondaryEmission(EmissionMode mode, const AnimatedProperty<double>& count, double tau,
                         double parentEmitterDuration, double life, double lifespan, double dt) {
    switch (mode) {
        case EmissionMode::continuous:
            return dt * count.at(tau / parentEmitterDuration);
        case EmissionMode::burst_start:
            return dt / lifespan > life ? count.at(0.0) : 0.0;
        case EmissionMode::burst_end:
            return life > 1.0 ? count.at(1.0) : 0.0;
        default:
            return 0.0;
    }
}

// The distance moved over the window, divided by the window times the emitter's duration. A
// zero duration would make every inheriting particle's velocity infinite or NaN, so the
// emitter then counts as resting.
glm::dvec3 estimatedVelocity(const glm::dvec3& moved, double duration) {
    const double divisor = duration * velocityWindow;
    if (divisor == 0.0 || std::isnan(divisor)) {
        return glm::dvec3(0.0);
    }
    return moved / divisor;
}

}

ParticleEmission::ParticleEmission(ParticleRuntimeInstanceCollection& instances) : instances(instances) {}

void ParticleEmission::reset() {
    for (ParticleRuntimeInstance& instance : instances) {
        instance.reset();
    }
    particleId = 0;
}

void ParticleEmission::seed(std::uint32_t seed) { rng = std::mt19937(seed); }

void ParticleEmission::generate(const EmissionScene& scene, const RuntimeContext& context) {
    for (ParticleRuntimeInstance& instance : instances) {
        emitPrimary(scene, instance, context);
    }
    // The secondary instances are found once per step: testing every pair of instances looked
    // up both nodes of each pair, which made a scene of many primary emitters quadratic.
    secondaries.clear();
    for (ParticleRuntimeInstance& child : instances) {
        if (const ParticleType* type = secondaryType(scene, child, context)) {
            secondaries.push_back({&child, type->parentId()});
        }
    }
    if (secondaries.empty()) {
        return;
    }
    for (const ParticleRuntimeInstance& parent : instances) {
        if (!scene.particleTypes.contains(parent.typeId())) {
            continue;
        }
        for (const Secondary& child : secondaries) {
            if (child.instance != &parent && child.parentTypeId == parent.typeId()) {
                emitFromParents(scene, parent, *child.instance, context);
            }
        }
    }
}

void ParticleEmission::emitPrimary(const EmissionScene& scene, ParticleRuntimeInstance& instance,
                                   const RuntimeContext& context) {
    const ParticleType* type = findType(scene.particleTypes, instance.typeId());
    const ParticleEmitter* emitter = findEmitter(scene.sceneGraph, instance.emitterId());
    if (!type || !emitter || !emitter->primary() || !emitter->active(context, true)) {
        return;
    }
    const double duration = emitter->duration();
    const double elapsed = emitter->timeSinceStart(context, true);
    const double tau = emitter->repeat() ? std::fmod(elapsed, duration) : elapsed;
    instance.emissionCount() +=
        primaryEmission(emitter->emissionMode(), type->count(), tau, duration, context.deltaTime());
    const std::uint32_t due = particlesToEmit(instance.emissionCount(), instance.particles());
    if (due != 0) {
        instance.emissionCount() -= generate(scene, instance, due, context, true);
    }
}

const ParticleType* ParticleEmission::secondaryType(const EmissionScene& scene, const ParticleRuntimeInstance& child,
                                                    const RuntimeContext& context) const {
    const ParticleEmitter* emitter = findEmitter(scene.sceneGraph, child.emitterId());
    const ParticleType* childType = findType(scene.particleTypes, child.typeId());
    return emitter && childType && !emitter->primary() && emitter->activatedByTrigger(context) ? childType : nullptr;
}

void ParticleEmission::emitFromParents(const EmissionScene& scene, const ParticleRuntimeInstance& parent,
                                       ParticleRuntimeInstance& child, const RuntimeContext& context) {
    const ParticleEmitter* parentEmitter = findEmitter(scene.sceneGraph, parent.emitterId());
    const ParticleEmitter& emitter = *findEmitter(scene.sceneGraph, child.emitterId());
    const ParticleType& type = scene.particleTypes.at(child.typeId());
    if (!parentEmitter) {
        return;
    }
    const double duration = emitter.duration();
    const ParticleCollection::ReadPtr parents = parent.particles().readPtr(0);
    for (std::uint32_t i = 0; i < parent.particles().count(); ++i) {
        const double life = parents.life[i];
        const double lifespan = parents.lifespan[i];
        const double age = life * lifespan;
        if (age > duration && !emitter.repeat()) {
            continue;
        }
        const double tau = emitter.repeat() ? std::fmod(age, duration) : age;
        child.emissionCount() += secondaryEmission(emitter.emissionMode(), type.count(), tau,
                                                   parentEmitter->duration(), life, lifespan, context.deltaTime());
        const std::uint32_t due = particlesToEmit(child.emissionCount(), child.particles());
        if (due != 0) {
            child.emissionCount() -= generate(scene, child, parent, due, i, RuntimeContext(age, 0.0));
        }
    }
}

std::uint32_t ParticleEmission::generate(const EmissionScene& scene, ParticleRuntimeInstance& instance,
                                         std::uint32_t count, const RuntimeContext& context, bool useTriggers) {
    const ParticleEmitter* emitter = findEmitter(scene.sceneGraph, instance.emitterId());
    const ParticleType* type = findType(scene.particleTypes, instance.typeId());
    if (!emitter || !type) {
        return 0;
    }
    const Transform global = scene.sceneGraph.globalTransform(emitter->id(), context, useTriggers);
    const RuntimeContext earlier(context.time() - velocityWindow, 0.0, context.triggerActivationTimes());
    const Transform globalEarlier = scene.sceneGraph.globalTransform(emitter->id(), earlier, useTriggers);

    EmissionSource source;
    source.emitterLife = emitter->life(context, useTriggers);
    source.emitterPosition = global.position();
    source.emitterRotation = scene.sceneGraph.globalOrientation(emitter->id(), global, context, useTriggers);
    source.emitterScale = global.scale();
    source.positionOffset = type->positionRelative() ? glm::dvec3(0.0) : source.emitterPosition;
    source.sourceVelocity = estimatedVelocity(global.position() - globalEarlier.position(), emitter->duration());

    ParticleCollection& particles = instance.particles();
    const std::uint32_t added = particles.add(count);
    const std::uint32_t first = particles.count() - added;
    const ParticleCollection::WritePtr slots = particles.writePtr(0);
    for (std::uint32_t i = 0; i < added; ++i) {
        initializeParticle(rng, scene.is3d, particleId++, instance, slots, first + i, id_t::nullValue, *emitter, *type,
                           source);
    }
    return added;
}

std::uint32_t ParticleEmission::generate(const EmissionScene& scene, ParticleRuntimeInstance& instance,
                                         const ParticleRuntimeInstance& parent, std::uint32_t count,
                                         std::uint32_t parentIndex, const RuntimeContext& context) {
    const ParticleEmitter* emitter = findEmitter(scene.sceneGraph, instance.emitterId());
    const ParticleType* type = findType(scene.particleTypes, instance.typeId());
    if (!emitter || !type || parentIndex >= parent.particles().count()) {
        return 0;
    }
    const glm::dvec3 localPosition = scene.sceneGraph.localTransform(emitter->id(), context, false).position();
    const Transform global = scene.sceneGraph.globalTransform(emitter->id(), context, false);
    const ParticleCollection::ReadPtr parents = parent.particles().readPtr(0);

    EmissionSource source;
    source.emitterLife = emitter->life(context, false);
    source.emitterPosition = global.position();
    source.emitterRotation = scene.sceneGraph.globalOrientation(emitter->id(), global, context, false);
    source.emitterScale = global.scale();
    source.positionOffset = parents.globalPosition[parentIndex] + localPosition;
    if (type->positionRelative()) {
        source.positionOffset -= source.emitterPosition;
    }
    source.sourceVelocity = parents.velocity[parentIndex];
    const std::uint32_t parentId = parents.id[parentIndex];

    ParticleCollection& particles = instance.particles();
    const std::uint32_t added = particles.add(count);
    const std::uint32_t first = particles.count() - added;
    const ParticleCollection::WritePtr slots = particles.writePtr(0);
    for (std::uint32_t i = 0; i < added; ++i) {
        initializeParticle(rng, scene.is3d, particleId++, instance, slots, first + i, parentId, *emitter, *type,
                           source);
    }
    return added;
}

void ParticleEmission::generate(const EmissionScene& scene, id_t emitterId, id_t particleTypeId, std::uint32_t count,
                                double time) {
    if (ParticleRuntimeInstance* instance = instances.find(emitterId, particleTypeId)) {
        generate(scene, *instance, count, RuntimeContext(time, 0.0), false);
    }
}

}

#include "engine/engine/ParticleEmission.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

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

// A time that a sum of steps reaches is compared with an end, and a sum of the steps' amounts
// with a whole particle, give or take this fraction of the step or of its amount: the sums
// round by far less, so exact arithmetic's answer decides.
constexpr double stepTolerance = 1e-9;

double toleranceOf(double amount) {
    const double tolerance = stepTolerance * amount;
    return std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
}

// The whole particles of the pending emission that fit into the collection. A pending amount
// within the tolerance below a whole number counts as that number: a continuous emission sums
// its steps' amounts, and 100 steps of 0.1 leave 9.99999..., whose last particle exact
// arithmetic emits. The amount is compared with the free room before it is converted, so that
// a huge or infinite count never reaches an integer conversion; a NaN amount (from a NaN count)
// is dropped.
std::uint32_t particlesToEmit(double& pending, double tolerance, const ParticleCollection& particles) {
    if (std::isnan(pending)) {
        pending = 0.0;
        return 0;
    }
    const double due = pending + tolerance;
    if (due < 0.0) {
        return 0;
    }
    const std::uint32_t room = particles.capacity() - particles.count();
    return due >= static_cast<double>(room) ? room : static_cast<std::uint32_t>(due);
}

// The part of a step of length dt from `elapsed` (seconds since the lifetime's start) that lies
// within the lifetime: [0, duration], or from 0 on when it repeats. Whole steps keep dt itself,
// so that a sum of them loses nothing to a subtraction. A step that starts after the end adds
// nothing.
double timeWithinLifetime(double elapsed, double dt, double duration, bool repeat) {
    const double before = std::max(0.0, -elapsed);
    const double after = repeat ? 0.0 : std::max(0.0, elapsed + dt - duration);
    return std::max(0.0, dt - before - after);
}

// What an emitter adds to its pending emission in a step, and the tolerance with which that
// sum is compared with whole particles.
struct EmissionAmount {
    double count = 0.0;
    double tolerance = 0.0;
};

// Whether a step of length dt starting `elapsed` seconds after the emitter's start reaches into
// its lifetime, both ends included and within the tolerance: only such a step emits, apart from
// a burst at the start that the step is the first to reach (lifetimeStartsReached).
bool stepReachesLifetime(const ParticleEmitter& emitter, double elapsed, double dt) {
    const double tolerance = toleranceOf(dt);
    return elapsed + std::max(dt, 0.0) + tolerance >= 0.0 &&
           (emitter.repeat() || elapsed <= emitter.duration() + tolerance);
}

// The emitter time at the start of a step of length dt, nudged so that a sum of steps that
// exact arithmetic puts at the start of a cycle is not taken for the end of the one before, and
// the time since the start of its cycle (the same when the emitter does not repeat).
struct EmitterTime {
    double nudged;
    double tau;
};

EmitterTime emitterTime(const ParticleEmitter& emitter, double elapsed, double dt) {
    const double nudged = elapsed + toleranceOf(dt);
    return {nudged, emitter.repeat() ? std::fmod(nudged, emitter.duration()) : nudged};
}

// How far back from the start of this step a burst at the start looks for starts of the
// emitter's lifetime: to the start of the instance's previous step, so that each start falls to
// one step alone whatever the lengths of the steps. (Looking back over the step's own length
// took a start twice when a step was longer than the one before it, and missed it when the step
// was shorter.) In the instance's first step, and where the time went back (a restart), the step
// looks back over its own length. A step of no length reaches no start and leaves the previous
// step as it was. Records this step for the next.
double burstLookBack(ParticleRuntimeInstance& instance, const RuntimeContext& context) {
    const double dt = context.deltaTime();
    if (!(dt > 0.0)) {
        return 0.0;
    }
    const std::optional<double> previous = std::exchange(instance.lastStepTime(), context.time());
    return previous && context.time() > *previous ? context.time() - *previous : dt;
}

// The starts of the lifetime (of its cycles when it repeats) that a step starting at emitter
// time `time` is the first to reach: those after the start of the previous step, `lookBack`
// earlier, up to the start of this one, and none before the first start. A burst at the start
// fires once for each: a step longer than a cycle reaches several, and one longer than the whole
// lifetime still reaches its start.
double lifetimeStartsReached(const ParticleEmitter& emitter, const EmitterTime& time, double lookBack) {
    if (!(time.nudged >= 0.0) || !(lookBack > time.tau)) {
        return 0.0;
    }
    if (!emitter.repeat()) {
        return 1.0;
    }
    // Beside the start of the current cycle, the starts of earlier cycles within the look-back,
    // a duration apart, back to the first.
    const double duration = emitter.duration();
    const double earlierWithin = std::ceil((lookBack - time.tau) / duration) - 1.0;
    const double earlierCycles = std::round((time.nudged - time.tau) / duration);
    return 1.0 + std::max(0.0, std::min(earlierWithin, earlierCycles));
}

// What a primary emitter adds in a step of length dt starting `elapsed` seconds after its
// lifetime's start. A continuous emitter emits its count per second over the part of the step
// within its lifetime, so that C per second over D seconds come to C x D at any step: a step
// that starts at the end of a lifetime adds nothing, and one that starts before its start (a
// start trigger fires within a step) adds what lies after it. A burst at the start comes once
// for each of the `startsReached` starts of the lifetime that the step is the first to reach. A
// burst at the end comes in the step that holds the end of the lifetime; a repeating emitter's
// lifetime ends in the step that reaches the end of each cycle, where exact arithmetic would
// start the next cycle with that step and never burst at all.
EmissionAmount primaryEmission(const ParticleEmitter& emitter, const AnimatedProperty<double>& count, double elapsed,
                               double dt, double startsReached) {
    const double duration = emitter.duration();
    const bool repeat = emitter.repeat();
    const auto [nudged, tau] = emitterTime(emitter, elapsed, dt);
    switch (emitter.emissionMode()) {
        case EmissionMode::continuous: {
            const double rate = count.at(tau / duration);
            return {timeWithinLifetime(elapsed, dt, duration, repeat) * rate, toleranceOf(dt * rate)};
        }
        case EmissionMode::burst_start:
            return {startsReached > 0.0 ? startsReached * count.at(0.0) : 0.0, 0.0};
        case EmissionMode::burst_end:
            if (repeat) {
                return {nudged >= 0.0 && tau >= duration - dt ? count.at(1.0) : 0.0, 0.0};
            }
            return {nudged >= 0.0 && elapsed > duration - dt + toleranceOf(dt) ? count.at(1.0) : 0.0, 0.0};
        default:
            return {};
    }
}

// Whether a parent particle of age `age` lies within a secondary emitter's lifetime: any age
// when it repeats, else an age within its duration. A burst at the end also fires for a parent
// that has just died (dead particles are removed only after emission) when it died at an age
// within the duration, that age included: its lifespan, which the step's age has passed.
bool parentWithinLifetime(const ParticleEmitter& emitter, double age, double life, double lifespan) {
    if (emitter.repeat() || !(age > emitter.duration())) {
        return true;
    }
    return emitter.emissionMode() == EmissionMode::burst_end && life > 1.0 && !(lifespan > emitter.duration());
}

// The age up to which a continuous secondary emitter emits from a parent: its death, or the end
// of the emitter's duration when that comes first and the emitter does not repeat.
double secondaryEmissionEnd(const ParticleEmitter& emitter, double lifespan) {
    return emitter.repeat() ? lifespan : std::min(lifespan, emitter.duration());
}

// The part of a parent's life that a step covers, up to `end`: from its age at the start of the
// step to its age after it, both as its life times its lifespan. The age after the step is the
// one the next step starts from, for the life is summed alike by the life modifier, so the steps'
// parts add up to the end however far the summed life has drifted from the sum of the steps (a
// parent of 62.08 s at steps of 0.01 s reached its last step a few 1e-11 s late, and lost its
// last child). A parent seen for the first time covers its life from its age then on.
double lifeCovered(double life, double lifespan, double dt, double end) {
    const double age = life * lifespan;
    const double ageAfter = (life + dt / lifespan) * lifespan;
    return std::max(0.0, std::min(end, ageAfter) - std::min(end, age));
}

// Whether the step is the first to age a parent: its life is still 0, and the step adds to it.
// A burst at birth fires in that step alone, whatever the lengths of the steps: comparing the
// step with the life that earlier steps had summed fired it again in a step longer than the one
// before. A parent born within the step is seen in it, before it has aged (emission from parents
// takes the parents of a chain first). A step of no length ages nobody and leaves the burst to
// the next.
bool firstStepOfLife(double life, double lifespan, double dt) { return life == 0.0 && dt / lifespan > 0.0; }

// Emitted from one parent particle of age `age`, life `life` and lifespan `lifespan`, and the
// tolerance of its sum. A continuous emitter emits over the part of the step within both the
// parent's life and its own lifetime, so that a parent gives C x min(L, D) particles over a
// lifespan L and a duration D (C x L when the emitter repeats) at any step and any lifespan. The
// step in which the parent's life reaches its end, and the one after, in which the dead parent
// is kept for the burst at its death, add nothing beyond that end.
EmissionAmount secondaryEmission(const ParticleEmitter& emitter, const AnimatedProperty<double>& count, double age,
                                 double parentEmitterDuration, double life, double lifespan, double dt) {
    const double duration = emitter.duration();
    const bool repeat = emitter.repeat();
    const double tau = repeat ? std::fmod(age, duration) : age;
    switch (emitter.emissionMode()) {
        case EmissionMode::continuous: {
            const double rate = count.at(tau / parentEmitterDuration);
            const double end = secondaryEmissionEnd(emitter, lifespan);
            return {lifeCovered(life, lifespan, dt, end) * rate, toleranceOf(dt * rate)};
        }
        case EmissionMode::burst_start:
            return {firstStepOfLife(life, lifespan, dt) ? count.at(0.0) : 0.0, 0.0};
        case EmissionMode::burst_end:
            return {life > 1.0 ? count.at(1.0) : 0.0, 0.0};
        default:
            return {};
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
    std::uint32_t index = 0;
    for (ParticleRuntimeInstance& child : instances) {
        if (const ParticleType* type = secondaryType(scene, child, context)) {
            secondaries.push_back({&child, type->parentId(), index});
        }
        ++index;
    }
    if (secondaries.empty()) {
        return;
    }
    orderParents(scene);
    for (const ParticleRuntimeInstance* parent : parentOrder) {
        for (const Secondary& child : secondaries) {
            if (child.instance != parent && child.parentTypeId == parent->typeId()) {
                emitFromParents(scene, *parent, *child.instance, context);
            }
        }
    }
}

// The parent instances in list order, except that an instance comes after every instance that
// emits into it: its children's emission then sees the particles it gains in the step, which
// emit from their birth, as they do when the emitters come in that order in the scene (taken in
// list order, the newborns of an instance listed before its parents first emitted a step late,
// and never burst at their birth). Of the instances ready to emit, the earliest in the list goes
// first, so that a list already in that order is kept as it is, and the order is the same on
// every run. A loop of parent types has no such order: the earliest instance in the list that is
// not ordered yet breaks it.
void ParticleEmission::orderParents(const EmissionScene& scene) {
    slots.clear();
    for (ParticleRuntimeInstance& instance : instances) {
        slots.push_back({&instance, scene.particleTypes.contains(instance.typeId()), 0, false});
    }
    for (const Secondary& child : secondaries) {
        for (const ParentSlot& slot : slots) {
            if (slot.known && slot.instance != child.instance && slot.instance->typeId() == child.parentTypeId) {
                ++slots[child.index].waiting;
            }
        }
    }
    // A heap of the ready instances' places, the earliest on top; places in rising order are one.
    ready.clear();
    for (std::uint32_t k = 0; k < slots.size(); ++k) {
        if (slots[k].waiting == 0) {
            ready.push_back(k);
        }
    }
    parentOrder.clear();
    std::uint32_t loopBreaker = 0;
    for (std::size_t placed = 0; placed < slots.size();) {
        std::uint32_t next = 0;
        if (!ready.empty()) {
            std::pop_heap(ready.begin(), ready.end(), std::greater<>());
            next = ready.back();
            ready.pop_back();
        } else {
            while (slots[loopBreaker].placed) {
                ++loopBreaker;
            }
            next = loopBreaker;
        }
        ParentSlot& slot = slots[next];
        if (slot.placed) {
            // Ready again after a loop was broken at it.
            continue;
        }
        slot.placed = true;
        ++placed;
        if (!slot.known) {
            continue;
        }
        parentOrder.push_back(slot.instance);
        for (const Secondary& child : secondaries) {
            if (child.instance != slot.instance && child.parentTypeId == slot.instance->typeId() &&
                --slots[child.index].waiting == 0) {
                ready.push_back(child.index);
                std::push_heap(ready.begin(), ready.end(), std::greater<>());
            }
        }
    }
}

void ParticleEmission::emitPrimary(const EmissionScene& scene, ParticleRuntimeInstance& instance,
                                   const RuntimeContext& context) {
    const ParticleType* type = findType(scene.particleTypes, instance.typeId());
    const ParticleEmitter* emitter = findEmitter(scene.sceneGraph, instance.emitterId());
    if (!type || !emitter || !emitter->primary() || !emitter->activatedByTrigger(context)) {
        return;
    }
    const double elapsed = emitter->timeSinceStart(context, true);
    const double dt = context.deltaTime();
    const double lookBack = burstLookBack(instance, context);
    const double startsReached = emitter->emissionMode() == EmissionMode::burst_start
                                     ? lifetimeStartsReached(*emitter, emitterTime(*emitter, elapsed, dt), lookBack)
                                     : 0.0;
    if (startsReached == 0.0 && !stepReachesLifetime(*emitter, elapsed, dt)) {
        return;
    }
    const EmissionAmount amount = primaryEmission(*emitter, type->count(), elapsed, dt, startsReached);
    instance.emissionCount() += amount.count;
    const std::uint32_t due = particlesToEmit(instance.emissionCount(), amount.tolerance, instance.particles());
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
    const ParticleCollection::ReadPtr parents = parent.particles().readPtr(0);
    for (std::uint32_t i = 0; i < parent.particles().count(); ++i) {
        const double life = parents.life[i];
        const double lifespan = parents.lifespan[i];
        const double age = life * lifespan;
        if (!parentWithinLifetime(emitter, age, life, lifespan)) {
            continue;
        }
        const EmissionAmount amount = secondaryEmission(emitter, type.count(), age, parentEmitter->duration(), life,
                                                       lifespan, context.deltaTime());
        child.emissionCount() += amount.count;
        const std::uint32_t due = particlesToEmit(child.emissionCount(), amount.tolerance, child.particles());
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

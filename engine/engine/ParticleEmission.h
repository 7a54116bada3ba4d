#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/common/Id.h"
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

class ParticleRuntimeInstance;
class ParticleRuntimeInstanceCollection;
class ParticleType;
class ParticleTypeCollection;
class SceneGraph;

// What emission reads of an effect: its nodes, its particle types and whether it is 3D.
struct EmissionScene {
    const SceneGraph& sceneGraph;
    const ParticleTypeCollection& particleTypes;
    bool is3d;
};

// Emission for one engine: decides once per step how many particles every runtime instance
// gains and creates them. Primary emitters emit on their own, from their lifetime, triggers
// and the type's count; secondary emitters emit from the living particles of the parent
// type, driven by each parent particle's age. The emission state of each pair (the fraction
// still to emit, the grid cursor, the previous step of a burst at the start) lives in its
// runtime instance; this object keeps only the random engine, from which every random number of
// emission is drawn in a fixed order, and the running particle id.
//
// Input that names what does not exist is skipped rather than raised, since emission runs in
// every step and an error would repeat in every one: an instance whose particle type or
// emitter is missing emits nothing.
class ParticleEmission {
public:
    static constexpr std::uint32_t defaultSeed = 5489;

    explicit ParticleEmission(ParticleRuntimeInstanceCollection& instances);

    // Clears every instance and restarts the particle ids at 0; the random sequence goes on.
    void reset();
    // A fresh random engine with this seed; instances and particle ids are unchanged.
    void seed(std::uint32_t seed);

    // The step's emission: primary emitters first, then emission from parent particles, the
    // parents of a chain before their children, so that particles born in the step emit in it.
    void generate(const EmissionScene& scene, const RuntimeContext& context);
    // Up to `count` particles emitted by the instance's emitter; returns how many fitted.
    std::uint32_t generate(const EmissionScene& scene, ParticleRuntimeInstance& instance, std::uint32_t count,
                           const RuntimeContext& context, bool useTriggers);
    // Up to `count` particles emitted from the particle at `parentIndex` of the parent
    // instance. The context's time is the parent particle's age.
    std::uint32_t generate(const EmissionScene& scene, ParticleRuntimeInstance& instance,
                           const ParticleRuntimeInstance& parent, std::uint32_t count, std::uint32_t parentIndex,
                           const RuntimeContext& context);
    // A spawn request for one pair at a simulation time; nothing when the pair has no instance.
    void generate(const EmissionScene& scene, id_t emitterId, id_t particleTypeId, std::uint32_t count, double time);

    std::uint32_t nextParticleId() const { return particleId; }

private:
    void emitPrimary(const EmissionScene& scene, ParticleRuntimeInstance& instance, const RuntimeContext& context);
    void emitFromParents(const EmissionScene& scene, const ParticleRuntimeInstance& parent,
                         ParticleRuntimeInstance& child, const RuntimeContext& context);
    // The child's particle type when the instance emits from parent particles in this step.
    const ParticleType* secondaryType(const EmissionScene& scene, const ParticleRuntimeInstance& child,
                                      const RuntimeContext& context) const;
    // Fills parentOrder from the step's secondaries.
    void orderParents(const EmissionScene& scene);

    struct Secondary {
        ParticleRuntimeInstance* instance;
        id_t parentTypeId;
        // The instance's place in the list.
        std::uint32_t index;
    };

    // An instance while the parents are ordered: whether its type exists (only then does it
    // emit children), how many instances that emit into it are not ordered yet, and whether it
    // is ordered.
    struct ParentSlot {
        ParticleRuntimeInstance* instance;
        bool known;
        std::uint32_t waiting;
        bool placed;
    };

    ParticleRuntimeInstanceCollection& instances;
    std::uint32_t particleId = 0;
    std::mt19937 rng{defaultSeed};
    // The step's secondary instances, the ordering's state and the order in which the parent
    // instances emit, kept between steps.
    std::vector<Secondary> secondaries;
    std::vector<ParentSlot> slots;
    std::vector<std::uint32_t> ready;
    std::vector<ParticleRuntimeInstance*> parentOrder;
};

}

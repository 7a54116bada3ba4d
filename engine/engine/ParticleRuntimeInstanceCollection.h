#pragma once

#include <cstdint>
#include <vector>

#include "engine/common/Id.h"
#include "engine/engine/ParticleRuntimeInstance.h"

namespace emberlume {

class Effect;
class SceneGraph;

// The runtime instances of one engine, in the order in which they were created. The engines
// keep it in step with the effect through `match` at the start of every step. Instances move
// when the list shifts or grows, so references to them are valid only until the next add,
// remove or match; their particle arrays never move (ParticleCollection), so pointers into
// the particles stay valid as long as the instance exists.
class ParticleRuntimeInstanceCollection {
public:
    using List = std::vector<ParticleRuntimeInstance>;

    List::iterator begin() { return instances.begin(); }
    List::iterator end() { return instances.end(); }
    List::const_iterator begin() const { return instances.begin(); }
    List::const_iterator end() const { return instances.end(); }

    // Appends without looking for an existing instance of the pair.
    ParticleRuntimeInstance& add(id_t emitterId, id_t typeId, std::uint32_t capacity);
    // Every instance of the pair; the others keep their order.
    void remove(id_t emitterId, id_t typeId);
    List::iterator remove(List::const_iterator position);
    List::iterator remove(List::const_iterator first, List::const_iterator last);

    // The first instance of the pair; std::out_of_range "Particle runtime instance not found"
    // when there is none.
    ParticleRuntimeInstance& at(id_t emitterId, id_t typeId);
    const ParticleRuntimeInstance& at(id_t emitterId, id_t typeId) const;
    // The first instance of the pair, or null.
    ParticleRuntimeInstance* find(id_t emitterId, id_t typeId);
    const ParticleRuntimeInstance* find(id_t emitterId, id_t typeId) const;
    bool contains(id_t emitterId, id_t typeId) const { return find(emitterId, typeId) != nullptr; }

    std::uint64_t count() const { return instances.size(); }
    bool empty() const { return instances.empty(); }

    // One instance for every particle type that every particle emitter of the scene lists.
    // New pairs are appended in scene order, existing instances keep their place and their
    // state (a different capacity is ignored for them), instances of pairs that left the
    // scene are dropped. The particle types need not exist: a dangling id still gets its
    // instance, and emission decides what to do with it.
    void match(const SceneGraph& sceneGraph, std::uint32_t capacity);
    void match(const Effect& effect, std::uint32_t capacity);

private:
    List instances;
};

}

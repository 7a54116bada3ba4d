/*
 * Keeps the list of runtime instances and looks them up by emitter and type. Lookups share one
 * linear search, and at, find and contains all rest on it. Matching against a scene first appends
 * the missing pairs and collects the wanted ones, then drops the rest in a single pass, so
 * surviving instances keep their emission state.
 */
#include "engine/engine/ParticleRuntimeInstanceCollection.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleRuntimeId.h"
#include "engine/effect/SceneGraph.h"

namespace emberlume {

namespace {

// A template so that the const and the mutable find share it: the iterator's constness follows the
// list's. The first match wins if a pair was added twice.
template <typename Instances>
auto findInstance(Instances& instances, id_t emitterId, id_t typeId) {
    return std::find_if(instances.begin(), instances.end(), [&](const ParticleRuntimeInstance& instance) {
        return instance.emitterId() == emitterId && instance.typeId() == typeId;
    });
}

}

ParticleRuntimeInstance& ParticleRuntimeInstanceCollection::add(id_t emitterId, id_t typeId, std::uint32_t capacity) {
    return instances.emplace_back(emitterId, typeId, capacity);
}

void ParticleRuntimeInstanceCollection::remove(id_t emitterId, id_t typeId) {
    std::erase_if(instances, [&](const ParticleRuntimeInstance& instance) {
        return instance.emitterId() == emitterId && instance.typeId() == typeId;
    });
}

ParticleRuntimeInstanceCollection::List::iterator ParticleRuntimeInstanceCollection::remove(
    List::const_iterator position) {
    // Returns the iterator after the removed instance, from which a loop can go on; the old
    // position is no longer valid.
    return instances.erase(position);
}

ParticleRuntimeInstanceCollection::List::iterator ParticleRuntimeInstanceCollection::remove(
    List::const_iterator first, List::const_iterator last) {
    return instances.erase(first, last);
}

ParticleRuntimeInstance& ParticleRuntimeInstanceCollection::at(id_t emitterId, id_t typeId) {
    ParticleRuntimeInstance* instance = find(emitterId, typeId);
    if (!instance) {
        throw std::out_of_range("Particle runtime instance not found");
    }
    return *instance;
}

const ParticleRuntimeInstance& ParticleRuntimeInstanceCollection::at(id_t emitterId, id_t typeId) const {
    const ParticleRuntimeInstance* instance = find(emitterId, typeId);
    if (!instance) {
        throw std::out_of_range("Particle runtime instance not found");
    }
    return *instance;
}

ParticleRuntimeInstance* ParticleRuntimeInstanceCollection::find(id_t emitterId, id_t typeId) {
    auto it = findInstance(instances, emitterId, typeId);
    return it == instances.end() ? nullptr : &*it;
}

const ParticleRuntimeInstance* ParticleRuntimeInstanceCollection::find(id_t emitterId, id_t typeId) const {
    auto it = findInstance(instances, emitterId, typeId);
    return it == instances.end() ? nullptr : &*it;
}

void ParticleRuntimeInstanceCollection::match(const SceneGraph& sceneGraph, std::uint32_t capacity) {
    // With instances (1, 5) and (1, 6) and emitter 1 now listing types 6 and 7, the loop appends
    // (1, 7) and the erase drops (1, 5), leaving (1, 6), (1, 7).
    std::unordered_set<ParticleRuntimeId> wanted;
    for (const auto& node : sceneGraph) {
        // Nodes of other kinds own no particles and yield null here.
        const auto* emitter = dynamic_cast<const ParticleEmitter*>(node.get());
        if (!emitter) {
            continue;
        }
        for (id_t typeId : emitter->particleTypes()) {
            // The check sees pairs added earlier in this same loop, so a type listed twice by one
            // emitter still gets one instance.
            if (!contains(emitter->id(), typeId)) {
                add(emitter->id(), typeId, capacity);
            }
            // Existing pairs must be recorded too, or the erase below would drop them along with
            // their living particles.
            wanted.insert(ParticleRuntimeId(emitter->id(), typeId));
        }
    }
    // erase_if moves the survivors down in order, so the list keeps its first-appearance order.
    std::erase_if(instances, [&](const ParticleRuntimeInstance& instance) { return !wanted.contains(instance.id()); });
}

void ParticleRuntimeInstanceCollection::match(const Effect& effect, std::uint32_t capacity) {
    match(effect.sceneGraph(), capacity);
}

}

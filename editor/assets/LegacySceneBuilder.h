#pragma once

#include <unordered_map>

#include "engine/common/Id.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::assets {

// Builds the scene of an effect file of Emberlume 1.7 or 1.6, whose nodes all hang below one
// root group and whose particle types name their emitter by its id in the file. Nodes keep
// their file id when it is free and otherwise take the next free one, so the builder keeps
// what the file ids became: emitter file id to node id, secondary emitter to the particle
// type that emits it, and particle type to its emitter.
class LegacySceneBuilder {
public:
    // Adds the root group "Root" to the effect's empty scene.
    explicit LegacySceneBuilder(emberlume::Effect& effect);

    emberlume::id_t rootId() const { return root; }

    // Inserts a copy of the node below the root, the file id checked first; returns the
    // stored node.
    emberlume::Node& insertNode(const emberlume::Node& node);
    // As insertNode, and remembers the emitter under its file id (a later emitter with the
    // same file id takes the entry over). A valid `parentTypeId` makes it a secondary
    // emitter, emitted by the particles of that particle type.
    void insertEmitter(emberlume::ParticleEmitter emitter, emberlume::id_t parentTypeId);

    // The emitter that the file's emitter with this id became, or null when there is none:
    // particle types without one are dropped.
    emberlume::ParticleEmitter* emitterFor(emberlume::id_t emitterFileId);
    // Inserts a copy of the type, its id checked first, and appends it to the emitter.
    void insertParticleType(const emberlume::ParticleType& type, emberlume::ParticleEmitter& emitter);

    // Gives the particle types of secondary emitters the type that emits them as parent,
    // when such a type exists. A file whose links would make a type its own ancestor is
    // refused: the simulation follows parent links and must reach a root.
    void linkSecondaryParticleTypes();

private:
    emberlume::Effect& effect;
    emberlume::id_t root;
    std::unordered_map<emberlume::id_t, emberlume::id_t> emitterNodes;
    std::unordered_map<emberlume::id_t, emberlume::id_t> secondaryParents;
    std::unordered_map<emberlume::id_t, emberlume::id_t> typeEmitters;
};

}

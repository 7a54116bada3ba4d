/*
 * Assembles the scene graph and particle types of an older effect file while tracking how file ids
 * map to stored ids. Emitters go in first, then emitterFor finds the stored emitter for each
 * particle type, and insertParticleType attaches the type to it. Parent links are set last by
 * linkSecondaryParticleTypes, which joins the maps that the insertions filled.
 */
#include "editor/assets/LegacySceneBuilder.h"

#include <string>

#include "engine/common/DeserializationException.h"
#include "engine/effect/GroupNode.h"

namespace lumeditor::assets {

using emberlume::DeserializationException;
using emberlume::id_t;

namespace {

// The scene graph and the type collection size their id tables by the largest id, so an
// id beyond their limit is refused here, with the value, rather than deep in the insertion.
void checkFileId(id_t id, unsigned int largest, const char* what) {
    // An invalid id passes, as does one equal to the limit.
    if (id.valid() && id.value() > largest) {
        throw DeserializationException(std::string(what) + " id " + std::to_string(id.value()) +
                                       " exceeds the largest id " + std::to_string(largest));
    }
}

std::string idText(id_t id) { return id.valid() ? std::to_string(id.value()) : std::string("null"); }

}

LegacySceneBuilder::LegacySceneBuilder(emberlume::Effect& effect) : effect(effect) {
    auto& group = effect.sceneGraph().add<emberlume::GroupNode>(id_t());
    group.name("Root");
    root = group.id();
}

emberlume::Node& LegacySceneBuilder::insertNode(const emberlume::Node& node) {
    checkFileId(node.id(), emberlume::SceneGraph::maxNodeId, "Scene node");
    return effect.sceneGraph().add(node, id_t(0));
}

void LegacySceneBuilder::insertEmitter(emberlume::ParticleEmitter emitter, id_t parentTypeId) {
    // Taken before the insertion, since the stored node may get another id. If file id 5 becomes
    // node 9, emitterNodes maps 5 to 9 and secondaryParents is keyed by 9.
    id_t fileId = emitter.id();
    if (parentTypeId.valid()) {
        emitter.primary(false);
    }
    id_t nodeId = insertNode(emitter).id();
    emitterNodes[fileId] = nodeId;
    if (parentTypeId.valid()) {
        secondaryParents[nodeId] = parentTypeId;
    }
}

emberlume::ParticleEmitter* LegacySceneBuilder::emitterFor(id_t emitterFileId) {
    auto found = emitterNodes.find(emitterFileId);
    // The graph is asked first, so at() is reached only for a node that is still there; a node of
    // another kind gives null through the cast.
    if (found == emitterNodes.end() || !effect.sceneGraph().contains(found->second)) {
        return nullptr;
    }
    return dynamic_cast<emberlume::ParticleEmitter*>(&effect.sceneGraph().at(found->second));
}

void LegacySceneBuilder::insertParticleType(const emberlume::ParticleType& type, emberlume::ParticleEmitter& emitter) {
    checkFileId(type.id(), emberlume::ParticleTypeCollection::maxStoredId, "Particle type");
    id_t typeId = effect.particleTypes().add(type, id_t(0)).id();
    emitter.addParticleType(typeId);
    // Both ids are those of the stored objects, which lets linkSecondaryParticleTypes look the
    // emitter up in secondaryParents.
    typeEmitters[typeId] = emitter.id();
}

void LegacySceneBuilder::linkSecondaryParticleTypes() {
    auto& types = effect.particleTypes();
    for (auto& type : types) {
        // Goes from type to emitter to emitting type. Emitters and types inserted after this call
        // get no link, so it belongs after the last insertion.
        auto emitter = typeEmitters.find(type.id());
        if (emitter == typeEmitters.end()) {
            continue;
        }
        auto parent = secondaryParents.find(emitter->second);
        if (parent != secondaryParents.end() && types.contains(parent->second)) {
            type.parent(parent->second);
        }
    }
    // Searched once the links are set, because a loop can span several types: type 1 emitted by
    // type 2, and type 2 by type 1.
    id_t looped = types.findParentLoop();
    if (looped.valid()) {
        bool selfParent = types.parentId(looped) == looped;
        throw DeserializationException("Particle type " + idText(looped) +
                                       (selfParent ? " is emitted by its own emitter"
                                                   : " is its own ancestor through the emitters of its parents"));
    }
}

}

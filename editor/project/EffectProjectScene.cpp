/*
 * Builds and edits the scene tree of the open effect: it adds nodes with starting values, changes
 * their sub-type, duplicates, moves and removes them. The add methods pick a free name, let a
 * helper create the class that matches the requested type, then fill in the defaults. A sub-type
 * change cannot alter an existing object's class, so it runs the matching add method under the
 * same parent, copies the shared fields over those defaults and removes the old node. The node id
 * therefore changes, and callers must go on with the id that is returned.
 */
#include <stdexcept>
#include <string>

#include "editor/project/EffectProject.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::project {

namespace {

using emberlume::id_t;

constexpr double emitterDuration = 2.0;
constexpr double emitterScale = 0.1;
constexpr double emitterSpread = 20.0;
const glm::dvec3 lightPosition{0.0, 1.0, 0.0};
const glm::dvec3 lightRotation{180.0, 0.0, 0.0};
// A line collider made from another collider has no points to take over, so it gets this segment
// of length 1, centred on its own origin along x.
const std::vector<glm::dvec3> replacementLinePoints{{-0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}};

std::string idText(id_t id) { return id.valid() ? std::to_string(id.value()) : std::string("null"); }

// The node as its kind, checked: another kind fails with the node's id instead of being
// treated as a kind it is not.
template <typename Kind>
Kind& nodeOfKind(emberlume::SceneGraph& scene, id_t nodeId, const char* kindName) {
    // The pointer form yields null on a mismatch, which leaves room for an error with the node id;
    // the reference form would throw std::bad_cast without it.
    auto* node = dynamic_cast<Kind*>(&scene.at(nodeId));
    if (node == nullptr) {
        throw std::invalid_argument("Node " + idText(nodeId) + " is not a " + kindName);
    }
    return *node;
}

// The result is the base type because the caller sets only fields that every node has. The switch
// has no default branch; a value outside the enumeration falls through to the throw.
emberlume::Node& addForceFieldOfType(emberlume::SceneGraph& scene, id_t parentId, emberlume::ForceFieldType type) {
    switch (type) {
    case emberlume::ForceFieldType::attraction:
        return scene.add<emberlume::AttractionField>(parentId);
    case emberlume::ForceFieldType::acceleration:
        return scene.add<emberlume::AccelerationField>(parentId);
    case emberlume::ForceFieldType::vector:
        return scene.add<emberlume::VectorField>(parentId);
    case emberlume::ForceFieldType::noise:
        return scene.add<emberlume::NoiseField>(parentId);
    case emberlume::ForceFieldType::drag:
        return scene.add<emberlume::DragField>(parentId);
    }
    throw std::runtime_error("Unknown force field type");
}

// The points matter to a line alone; for a plane they are ignored.
emberlume::Node& addColliderOfType(emberlume::SceneGraph& scene, id_t parentId, emberlume::ColliderType type,
                                   const std::vector<glm::dvec3>& points) {
    switch (type) {
    case emberlume::ColliderType::line: {
        auto& line = scene.add<emberlume::LineCollider>(parentId);
        line.points() = points;
        return line;
    }
    case emberlume::ColliderType::plane:
        return scene.add<emberlume::PlaneCollider>(parentId);
    }
    throw std::runtime_error("Unknown collider type");
}

emberlume::Node& addLightSourceOfType(emberlume::SceneGraph& scene, id_t parentId, emberlume::LightSourceType type) {
    switch (type) {
    case emberlume::LightSourceType::directional:
        return scene.add<emberlume::DirectionalLightSource>(parentId);
    case emberlume::LightSourceType::point:
        return scene.add<emberlume::PointLightSource>(parentId);
    case emberlume::LightSourceType::spot:
        return scene.add<emberlume::SpotLightSource>(parentId);
    }
    throw std::runtime_error("Unknown light source type");
}

// Identity and place in the tree are left out: the replacement keeps its own id and already has
// the right parent. The name is copied too, so a node created as "Force1" beside the old "Force"
// ends up as "Force".
void copyNodeFields(const emberlume::Node& from, emberlume::Node& to) {
    to.name(from.name());
    to.start(from.start());
    to.duration(from.duration());
    to.repeat(from.repeat());
    to.startTrigger(from.startTrigger());
    to.stopTrigger(from.stopTrigger());
    to.position() = from.position();
    to.rotation() = from.rotation();
    to.scale() = from.scale();
}

// One overload exists per kind, and replaceNode's Kind selects it at compile time. Only fields
// common to the whole kind are carried; those of a single sub-type, such as a line collider's
// points, are lost in a change.
void copyKindFields(const emberlume::ForceField& from, emberlume::ForceField& to) {
    to.infinite(from.infinite());
    to.exclusionSet() = from.exclusionSet();
    to.strength() = from.strength();
}

void copyKindFields(const emberlume::Collider& from, emberlume::Collider& to) {
    to.exclusionSet() = from.exclusionSet();
    to.killOnContact() = from.killOnContact();
    to.bounce() = from.bounce();
    to.friction() = from.friction();
}

void copyKindFields(const emberlume::LightSource& from, emberlume::LightSource& to) {
    to.attenuation() = from.attenuation();
    to.color() = from.color();
    to.intensity() = from.intensity();
}

// Puts a node of the new sub-type in the old node's place: the node and kind fields carried
// over, the old node removed (its children go to its parent).
template <typename Kind, typename AddReplacement>
id_t replaceNode(emberlume::SceneGraph& scene, Kind& old, AddReplacement addReplacement) {
    // The callback returns an id, so the new node is looked up again, as the kind that the field
    // copy needs. The old reference is still read after the add, which relies on nodes staying at
    // their address while the graph grows.
    auto& replacement = dynamic_cast<Kind&>(scene.at(addReplacement(old.parentId())));
    copyNodeFields(old, replacement);
    copyKindFields(old, replacement);
    id_t replacementId = replacement.id();
    // Removal comes last because both copy steps read from the old node.
    scene.remove(old.id());
    return replacementId;
}

}

// Tries the base name, then the base with 1, 2 and so on: with "Force" and "Force1" taken it
// returns "Force2". A base that already ends in a digit just gets another, so a taken "Force1"
// becomes "Force11". The name is not reserved until a node or type receives it.
std::string EffectProject::generateUniqueName(const std::string& baseName) const {
    std::string candidate = baseName;
    for (std::uint64_t n = 1; asset.usesName(candidate); ++n) {
        candidate = baseName + std::to_string(n);
    }
    return candidate;
}

id_t EffectProject::addGroupNode(id_t parentId) {
    // The name is chosen before the node exists, so the search cannot run into the new node
    // itself. The other add methods keep this order.
    auto name = generateUniqueName("Group");
    auto& group = asset.effect().sceneGraph().add<emberlume::GroupNode>(parentId);
    group.name(name);
    return group.id();
}

// The emitter starts without particle types; addDefaultParticleEmitter attaches one afterwards.
id_t EffectProject::addEmptyParticleEmitter(id_t parentId, bool subEmitter) {
    auto name = generateUniqueName("Emitter");
    auto& emitter = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(parentId);
    emitter.name(name);
    emitter.duration(emitterDuration);
    // The single number fills all three components, giving a uniform scale of 0.1.
    emitter.scale() = emberlume::AnimatedProperty<glm::dvec3>(glm::dvec3(emitterScale));
    emitter.spread() = emberlume::AnimatedProperty<double>(emitterSpread);
    // A sub-emitter is marked as not primary and emits in burst_end mode. Otherwise both settings
    // stay as the node's constructor left them.
    if (subEmitter) {
        emitter.primary(false);
        emitter.emissionMode(emberlume::ParticleEmitter::EmissionMode::burst_end);
    }
    return emitter.id();
}

id_t EffectProject::addForceField(id_t parentId, emberlume::ForceFieldType type, const glm::dvec3& position) {
    auto name = generateUniqueName("Force");
    auto& field = addForceFieldOfType(asset.effect().sceneGraph(), parentId, type);
    field.name(name);
    field.position() = emberlume::AnimatedProperty<glm::dvec3>(position);
    return field.id();
}

// No position is set here, unlike for force fields and lights; a line takes its shape from the
// points.
id_t EffectProject::addCollider(id_t parentId, emberlume::ColliderType type, const std::vector<glm::dvec3>& points) {
    auto name = generateUniqueName("Collider");
    auto& collider = addColliderOfType(asset.effect().sceneGraph(), parentId, type, points);
    collider.name(name);
    return collider.id();
}

id_t EffectProject::addLightSource(id_t parentId, emberlume::LightSourceType type) {
    auto name = generateUniqueName("Light");
    auto& light = addLightSourceOfType(asset.effect().sceneGraph(), parentId, type);
    light.name(name);
    // New lights start one unit up the y axis with a rotation of 180 on x, whatever their type. In
    // a type change these values are overwritten by the old light's.
    light.position() = emberlume::AnimatedProperty<glm::dvec3>(lightPosition);
    light.rotation() = emberlume::AnimatedProperty<glm::dvec3>(lightRotation);
    return light.id();
}

id_t EffectProject::changeForceFieldType(id_t nodeId, emberlume::ForceFieldType type) {
    auto& scene = asset.effect().sceneGraph();
    auto& field = nodeOfKind<emberlume::ForceField>(scene, nodeId, "force field");
    // Asking for the present type returns the same id and leaves the node untouched, including
    // fields that a replacement would lose.
    if (field.forceFieldType() == type) {
        return nodeId;
    }
    // The zero position is only a placeholder: replaceNode copies the old position over it.
    return replaceNode(scene, field, [&](id_t parentId) { return addForceField(parentId, type, glm::dvec3(0.0)); });
}

id_t EffectProject::changeColliderType(id_t nodeId, emberlume::ColliderType type) {
    auto& scene = asset.effect().sceneGraph();
    auto& collider = nodeOfKind<emberlume::Collider>(scene, nodeId, "collider");
    if (collider.colliderType() == type) {
        return nodeId;
    }
    // These points do survive the replacement, since copyKindFields for colliders does not touch
    // them.
    return replaceNode(scene, collider,
                       [&](id_t parentId) { return addCollider(parentId, type, replacementLinePoints); });
}

id_t EffectProject::changeLightSourceType(id_t nodeId, emberlume::LightSourceType type) {
    auto& scene = asset.effect().sceneGraph();
    auto& light = nodeOfKind<emberlume::LightSource>(scene, nodeId, "light source");
    if (light.lightSourceType() == type) {
        return nodeId;
    }
    return replaceNode(scene, light, [&](id_t parentId) { return addLightSource(parentId, type); });
}

void EffectProject::removeNode(id_t nodeId) { asset.effect().sceneGraph().remove(nodeId); }

id_t EffectProject::duplicateNode(id_t nodeId) {
    auto& scene = asset.effect().sceneGraph();
    // Copying "Fire" gives "Fire (copy)", and copying it again gives "Fire (copy)1". Copying the
    // copy itself gives "Fire (copy) (copy)".
    auto name = scene.at(nodeId).name() + " (copy)";
    auto& copy = scene.duplicate(nodeId);
    copy.name(generateUniqueName(name));
    auto& position = copy.position();
    // The whole position curve is moved, not just one value, so an animated copy follows the same
    // path shifted by the offset.
    position.keyframes(emberlume::moveCurve(position.keyframes(), objectDuplicationOffset));
    // The stored result derives from the keyframes, so it has to be recomputed after they are
    // replaced.
    position.recalculateResult();
    return copy.id();
}

void EffectProject::changeNodeParent(id_t nodeId, id_t parentId) {
    auto& scene = asset.effect().sceneGraph();
    // The checks run before the tree is changed, so a refused move leaves the node where it was.
    if (!scene.contains(nodeId)) {
        throw std::out_of_range("Node " + idText(nodeId) + " does not exist");
    }
    if (parentId == nodeId) {
        throw std::invalid_argument("Node " + idText(nodeId) + " cannot be its own parent");
    }
    // A null parent is accepted and makes the node a root; only a non-null id has to exist in the
    // scene.
    if (parentId.valid() && !scene.contains(parentId)) {
        throw std::out_of_range("Parent node " + idText(parentId) + " of node " + idText(nodeId) + " does not exist");
    }
    // The scene graph refuses a parent chain that would not reach a root.
    scene.parent(nodeId, parentId);
}

}

/*
 * Turns a scene graph into a JSON array and back, picking the concrete node class on each side.
 * Writing passes every node through writeNode, which checks its exact type and then goes through
 * the tag switch of its family to writeAs. Reading first sums the acceleration grids, then builds
 * all nodes through readNode and readAs, checks their ids and hands them to a local SceneGraph.
 * Parents that name no node are cleared last, because that needs the finished graph. The caller's
 * graph is assigned in the final step, so an exception at an earlier step leaves it unchanged.
 */
#include "engine/effect/SceneGraphJson.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AccelerationGridBudget.h"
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

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;

// The static_cast is unchecked, so the node must really be a Kind; writeNode makes sure of that
// with isStorableKind before a tag switch gets here. Overload resolution on the cast type then
// selects that kind's to_json.
template <typename Kind>
Json writeAs(const Node& node) {
    Json j;
    to_json(j, static_cast<const Kind&>(node));
    return j;
}

Json writeForceField(const ForceField& field) {
    switch (field.forceFieldType()) {
    case ForceFieldType::attraction:
        return writeAs<AttractionField>(field);
    case ForceFieldType::acceleration:
        return writeAs<AccelerationField>(field);
    case ForceFieldType::vector:
        return writeAs<VectorField>(field);
    case ForceFieldType::noise:
        return writeAs<NoiseField>(field);
    case ForceFieldType::drag:
        return writeAs<DragField>(field);
    }
    // Reached when the tag equals none of the enumerators above. The number is put in the message
    // because such a value has no name to print.
    throw SerializationException("Force field " + std::to_string(field.id().value()) + " has the unknown kind " +
                                 std::to_string(static_cast<int>(field.forceFieldType())));
}

Json writeCollider(const Collider& collider) {
    switch (collider.colliderType()) {
    case ColliderType::line:
        return writeAs<LineCollider>(collider);
    case ColliderType::plane:
        return writeAs<PlaneCollider>(collider);
    }
    throw SerializationException("Collider " + std::to_string(collider.id().value()) + " has the unknown kind " +
                                 std::to_string(static_cast<int>(collider.colliderType())));
}

Json writeLightSource(const LightSource& light) {
    switch (light.lightSourceType()) {
    case LightSourceType::directional:
        return writeAs<DirectionalLightSource>(light);
    case LightSourceType::point:
        return writeAs<PointLightSource>(light);
    case LightSourceType::spot:
        return writeAs<SpotLightSource>(light);
    }
    throw SerializationException("Light source " + std::to_string(light.id().value()) + " has the unknown kind " +
                                 std::to_string(static_cast<int>(light.lightSourceType())));
}

// The kind tags are read from each kind's own class, so a class outside the twelve kinds that
// claims a kind's tag could reach the wrong writer; the exact type check rules that out.
template <typename Kind>
bool isExactly(const Node& node) {
    // For a polymorphic class typeid looks at the dynamic type, so a class derived from Kind
    // compares unequal here, whereas a dynamic_cast would accept it.
    return typeid(node) == typeid(Kind);
}

// The list has to agree with the write and read switches: a new node kind that is missing here is
// refused by writeNode even when its family's switch already handles it.
bool isStorableKind(const Node& node) {
    return isExactly<GroupNode>(node) || isExactly<ParticleEmitter>(node) || isExactly<AttractionField>(node) ||
           isExactly<AccelerationField>(node) || isExactly<VectorField>(node) || isExactly<NoiseField>(node) ||
           isExactly<DragField>(node) || isExactly<LineCollider>(node) || isExactly<PlaneCollider>(node) ||
           isExactly<DirectionalLightSource>(node) || isExactly<PointLightSource>(node) ||
           isExactly<SpotLightSource>(node);
}

Json writeNode(const Node& node) {
    // This test has to come before the casts below, since they accept derived classes and lead to
    // the unchecked cast in writeAs.
    if (!isStorableKind(node)) {
        throw SerializationException("Scene node " + std::to_string(node.id().value()) + " (\"" + node.name() +
                                     "\") is of no kind that an effect file can store");
    }
    if (const auto* group = dynamic_cast<const GroupNode*>(&node)) {
        return writeAs<GroupNode>(*group);
    }
    if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(&node)) {
        return writeAs<ParticleEmitter>(*emitter);
    }
    if (const auto* field = dynamic_cast<const ForceField*>(&node)) {
        return writeForceField(*field);
    }
    if (const auto* collider = dynamic_cast<const Collider*>(&node)) {
        return writeCollider(*collider);
    }
    // Of the storable kinds only the three lights are left at this point. The reference form of
    // dynamic_cast throws std::bad_cast on a mismatch, so there is no null pointer to test.
    return writeLightSource(dynamic_cast<const LightSource&>(node));
}

// The node starts from its default constructor and is filled by the from_json overload for Kind.
// If that throws, the unique_ptr frees the half-read node.
template <typename Kind>
std::unique_ptr<Node> readAs(const Json& element) {
    auto node = std::make_unique<Kind>();
    from_json(element, *node);
    return node;
}

// A missing "force_field_type" makes at() throw, while a value that matches no case is read as an
// attraction field. The other families work alike, falling back to the line collider and the
// directional light.
std::unique_ptr<Node> readForceField(const Json& element) {
    switch (element.at("force_field_type").get<ForceFieldType>()) {
    case ForceFieldType::acceleration:
        return readAs<AccelerationField>(element);
    case ForceFieldType::vector:
        return readAs<VectorField>(element);
    case ForceFieldType::noise:
        return readAs<NoiseField>(element);
    case ForceFieldType::drag:
        return readAs<DragField>(element);
    case ForceFieldType::attraction:
    default:
        return readAs<AttractionField>(element);
    }
}

std::unique_ptr<Node> readCollider(const Json& element) {
    if (element.at("collider_type").get<ColliderType>() == ColliderType::plane) {
        return readAs<PlaneCollider>(element);
    }
    return readAs<LineCollider>(element);
}

std::unique_ptr<Node> readLightSource(const Json& element) {
    switch (element.at("light_source_type").get<LightSourceType>()) {
    case LightSourceType::point:
        return readAs<PointLightSource>(element);
    case LightSourceType::spot:
        return readAs<SpotLightSource>(element);
    case LightSourceType::directional:
    default:
        return readAs<DirectionalLightSource>(element);
    }
}

// First of two choices: an element with node type collider and collider type plane goes from here
// to readCollider and ends in readAs<PlaneCollider>. A node type that matches no case is read as a
// group.
std::unique_ptr<Node> readNode(const Json& element) {
    switch (element.at("node_type").get<NodeType>()) {
    case NodeType::particle_emitter:
        return readAs<ParticleEmitter>(element);
    case NodeType::force_field:
        return readForceField(element);
    case NodeType::collider:
        return readCollider(element);
    case NodeType::light_source:
        return readLightSource(element);
    case NodeType::group:
    default:
        return readAs<GroupNode>(element);
    }
}

bool isAccelerationField(const Json& element) {
    if (!element.is_object()) {
        return false;
    }
    // A missing key is no error at this stage, it only means that there is no grid to count. The
    // same element fails later in readNode or readForceField, where at() requires the key.
    auto nodeType = element.find("node_type");
    auto fieldType = element.find("force_field_type");
    return nodeType != element.end() && fieldType != element.end() &&
           nodeType->get<NodeType>() == NodeType::force_field &&
           fieldType->get<ForceFieldType>() == ForceFieldType::acceleration;
}

// Counts the cells of every acceleration grid of the scene before the first node is built, so
// that a scene asking for too many allocates none of them.
void checkAccelerationGrids(const Json& j) {
    AccelerationGridBudget budget;
    auto add = [&budget](const Json& element) {
        if (isAccelerationField(element)) {
            auto [x, y, z] = readAccelerationGridSizes(element);
            budget.add(x, y, z);
        }
    };
    // Visits the same elements as from_json does, so the grids counted are those that would be
    // built. The two loops have to change together.
    if (j.is_array() || j.is_object()) {
        for (const auto& element : j) {
            add(element);
        }
    } else {
        add(j);
    }
    // Checked once after the loop because the limit applies to the sum over the scene: several
    // grids that would each fit can still be refused together.
    budget.check();
}

std::string nodeIdText(id_t id) { return std::to_string(id.value()); }

// Refuses ids that would size the id table beyond reason, before the graph builds it.
void checkIdBounds(const SceneGraph::NodeList& nodes) {
    for (const auto& node : nodes) {
        // The largest id itself is accepted. Nodes without a valid id skip the bound.
        if (node->id().valid() && node->id().value() > SceneGraph::maxNodeId) {
            throw DeserializationException("Scene node id " + nodeIdText(node->id()) + " exceeds the largest node id " +
                                           std::to_string(SceneGraph::maxNodeId));
        }
    }
}

// If node 1 names parent 7 and the graph has no node 7, node 1 gets an unset parent id. Storage
// order does not matter, because contains() asks about the complete graph and parents may come
// after their children.
void dropMissingParents(SceneGraph& graph) {
    for (auto& node : graph) {
        if (node->parentId().valid() && !graph.contains(node->parentId())) {
            node->parent(id_t());
        }
    }
}

}

void to_json(nlohmann::ordered_json& j, const SceneGraph& graph) {
    // Starting from an explicit array makes an empty graph come out as [] and not as null. Since
    // the array is local, j keeps its old value when writeNode throws.
    Json array = Json::array();
    for (const auto& node : graph) {
        array.push_back(writeNode(*node));
    }
    j = std::move(array);
}

void from_json(const nlohmann::ordered_json& j, SceneGraph& graph) {
    checkAccelerationGrids(j);
    SceneGraph::NodeList nodes;
    // An object is treated as a collection: its member values are the nodes and its keys are
    // ignored. A null gives an empty scene, and any other scalar, such as 5, reaches readNode,
    // where at() throws a type error.
    if (j.is_array() || j.is_object()) {
        for (const auto& element : j) {
            nodes.push_back(readNode(element));
        }
    } else if (!j.is_null()) {
        nodes.push_back(readNode(j));
    }
    checkIdBounds(nodes);
    SceneGraph read;
    try {
        // The graph refuses repeated ids and parent cycles itself, so that edits cannot build
        // what this reader would refuse.
        read.set(std::move(nodes));
    } catch (const std::invalid_argument& error) {
        // Callers thus get the same exception type for a broken scene structure as for an id that
        // is out of bounds.
        throw DeserializationException(error.what());
    }
    dropMissingParents(read);
    graph = std::move(read);
}

}

/*
 * Implements the settings that the collider kinds share and their JSON form. The constructor and
 * the reader take their defaults from the same small functions, so a missing key gives what a
 * fresh collider has. Writing starts with the Node keys and merges the shared ones into the same
 * object.
 */
#include "engine/effect/Collider.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/effect/EnumerationJson.h"
#include "engine/effect/IdSetJson.h"

namespace emberlume {

namespace {

// Indexed by the ColliderType value, so the order must match the enumeration: plane is 1 and gives
// "plane". Changing a name makes files stored with the old one read as line.
constexpr std::array<const char*, 2> colliderTypeNames = {"line", "plane"};

StaticProperty<bool> defaultKillOnContact() { return StaticProperty<bool>(false); }
AnimatedProperty<double> defaultBounce() { return AnimatedProperty<double>(0.5); }
AnimatedProperty<double> defaultFriction() { return AnimatedProperty<double>(0.5); }

}

void to_json(nlohmann::ordered_json& j, const ColliderType& type) { writeEnumerationName(j, type, colliderTypeNames); }

void from_json(const nlohmann::ordered_json& j, ColliderType& type) {
    type = readEnumerationName<ColliderType>(j, colliderTypeNames);
}

Collider::Collider() : Collider(id_t(), id_t()) {}

Collider::Collider(id_t id, id_t parentId)
    : Node(id, parentId),
      killOnContactProperty(defaultKillOnContact()),
      bounceProperty(defaultBounce()),
      frictionProperty(defaultFriction()) {}

void Collider::applyInputs(const ComputeGraph::InputValues& inputValues) {
    // The base goes first; the exclusion set holds plain ids and takes no inputs.
    Node::applyInputs(inputValues);
    killOnContactProperty.input(inputValues);
    bounceProperty.input(inputValues);
    frictionProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const Collider& collider) {
    to_json(j, static_cast<const Node&>(collider));
    nlohmann::ordered_json shared = nlohmann::ordered_json::object();
    shared["node_type"] = NodeType::collider;
    shared["exclusion_list"] = idSetToJson(collider.exclusionSet());
    shared["kill_on_contact"] = collider.killOnContact();
    shared["bounce"] = collider.bounce();
    shared["friction"] = collider.friction();
    // Merging instead of assigning keeps the Node keys already in `j`; a key present in both takes
    // the value from `shared`.
    j.update(shared);
}

void from_json(const nlohmann::ordered_json& j, Collider& collider) {
    from_json(j, static_cast<Node&>(collider));
    collider.exclusionSet() = readIdSet(j, "exclusion_list");
    collider.killOnContact() = j.value("kill_on_contact", defaultKillOnContact());
    collider.bounce() = j.value("bounce", defaultBounce());
    collider.friction() = j.value("friction", defaultFriction());
}

}

/*
 * Implements what the force field kinds share: the strength's response to effect inputs, the
 * common JSON keys and the step that adds a kind's own part. A kind's writer calls the shared
 * writer first and mergeForceFieldKind second, both filling one object. The constructor and the
 * reader use the same default strength.
 */
#include "engine/effect/ForceField.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/effect/EnumerationJson.h"
#include "engine/effect/IdSetJson.h"

namespace emberlume {

namespace {

// Indexed by the ForceFieldType value, so drag, 4, gives "drag". A new kind needs its name at the
// matching position, or it would be written as "attraction".
constexpr std::array<const char*, 5> forceFieldTypeNames = {"attraction", "acceleration", "vector", "noise", "drag"};

AnimatedProperty<double> defaultStrength() { return AnimatedProperty<double>(1.0); }

}

void to_json(nlohmann::ordered_json& j, const ForceFieldType& type) {
    writeEnumerationName(j, type, forceFieldTypeNames);
}

void from_json(const nlohmann::ordered_json& j, ForceFieldType& type) {
    type = readEnumerationName<ForceFieldType>(j, forceFieldTypeNames);
}

ForceField::ForceField() : ForceField(id_t(), id_t()) {}

ForceField::ForceField(id_t id, id_t parentId) : Node(id, parentId), strengthProperty(defaultStrength()) {}

void ForceField::applyInputs(const ComputeGraph::InputValues& inputValues) {
    Node::applyInputs(inputValues);
    strengthProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const ForceField& field) {
    to_json(j, static_cast<const Node&>(field));
    nlohmann::ordered_json shared = nlohmann::ordered_json::object();
    shared["node_type"] = NodeType::force_field;
    shared["infinite"] = field.infinite();
    shared["exclusion_list"] = idSetToJson(field.exclusionSet());
    shared["strength"] = field.strength();
    // `update` adds these keys beside the Node keys, where an assignment would discard them.
    j.update(shared);
}

void from_json(const nlohmann::ordered_json& j, ForceField& field) {
    from_json(j, static_cast<Node&>(field));
    field.infinite(j.value("infinite", false));
    field.exclusionSet() = readIdSet(j, "exclusion_list");
    field.strength() = j.value("strength", defaultStrength());
}

void mergeForceFieldKind(nlohmann::ordered_json& j, ForceFieldType type, const char* kindKey,
                         nlohmann::ordered_json kindObject) {
    nlohmann::ordered_json kind = nlohmann::ordered_json::object();
    kind["force_field_type"] = type;
    // A null key means the kind has no settings of its own, as for attraction, and `kindObject` is
    // then ignored. Drag passes "drag" and gets its object stored under that key.
    if (kindKey != nullptr) {
        kind[kindKey] = std::move(kindObject);
    }
    j.update(kind);
}

}

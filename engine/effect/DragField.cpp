/*
 * Implements the drag field: two influence settings on top of the shared force field state,
 * refreshed from the effect inputs and stored in a nested "drag" object. Reading first resets the
 * field through the shared reader, then fills in both influences.
 */
#include "engine/effect/DragField.h"

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

StaticProperty<double> defaultInfluence() { return StaticProperty<double>(1.0); }

}

DragField::DragField() : DragField(id_t(), id_t()) {}

DragField::DragField(id_t id, id_t parentId)
    : ForceField(id, parentId), velocityInfluenceProperty(defaultInfluence()), sizeInfluenceProperty(defaultInfluence()) {}

void DragField::applyInputs(const ComputeGraph::InputValues& inputValues) {
    ForceField::applyInputs(inputValues);
    velocityInfluenceProperty.input(inputValues);
    sizeInfluenceProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const DragField& field) {
    to_json(j, static_cast<const ForceField&>(field));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["velocity_influence"] = field.velocityInfluence();
    own["size_influence"] = field.sizeInfluence();
    mergeForceFieldKind(j, ForceFieldType::drag, "drag", std::move(own));
}

void from_json(const nlohmann::ordered_json& j, DragField& field) {
    readForceFieldBase(j, field);
    auto own = j.value("drag", nlohmann::ordered_json::object());
    // Each influence falls back by itself: an object with only "velocity_influence" 0.5 gives 0.5
    // here and 1.0 for the size.
    field.velocityInfluence() = own.value("velocity_influence", defaultInfluence());
    field.sizeInfluence() = own.value("size_influence", defaultInfluence());
}

}

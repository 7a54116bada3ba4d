/*
 * Extends ForceField with a resource id, a filter and an animated tightness. In JSON these three
 * sit in a nested object under "vector", while the shared force field keys stay at the top level.
 */
#include "engine/effect/VectorField.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/effect/EnumerationJson.h"

namespace emberlume {

namespace {

// The order follows the values of VectorField::Filter: none is 0 and linear is 1. Reordering
// either side alone would break the match.
constexpr std::array<const char*, 2> filterNames = {"none", "linear"};

AnimatedProperty<double> defaultTightness() { return AnimatedProperty<double>(1.0); }

}

VectorField::VectorField() : VectorField(id_t(), id_t()) {}

VectorField::VectorField(id_t id, id_t parentId) : ForceField(id, parentId), tightnessProperty(defaultTightness()) {}

void VectorField::applyInputs(const ComputeGraph::InputValues& inputValues) {
    ForceField::applyInputs(inputValues);
    tightnessProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const VectorField::Filter& filter) {
    writeEnumerationName(j, filter, filterNames);
}

void from_json(const nlohmann::ordered_json& j, VectorField::Filter& filter) {
    filter = readEnumerationName<VectorField::Filter>(j, filterNames);
}

void to_json(nlohmann::ordered_json& j, const VectorField& field) {
    to_json(j, static_cast<const ForceField&>(field));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["resource_id"] = field.vectorFieldResourceId();
    own["filter"] = field.vectorFieldFilter();
    own["tightness"] = field.tightness();
    mergeForceFieldKind(j, ForceFieldType::vector, "vector", std::move(own));
}

void from_json(const nlohmann::ordered_json& j, VectorField& field) {
    readForceFieldBase(j, field);
    // An empty "vector" object is enough: it gives an empty resource id, the filter none and a
    // tightness of 1.0. A missing one becomes null, on which value() throws.
    auto own = j.value("vector", nlohmann::ordered_json());
    field.vectorFieldResourceId(own.value("resource_id", std::string()));
    field.vectorFieldFilter(own.value("filter", VectorField::Filter::none));
    field.tightness() = own.value("tightness", defaultTightness());
}

}

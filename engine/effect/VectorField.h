#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/ForceField.h"

namespace emberlume {

// Moves particles along the grid of a vector field resource of the effect, which the node
// names by resource id; the grid itself is not part of the node.
class VectorField final : public ForceField {
public:
    enum class Filter : std::int32_t {
        none = 0,
        linear = 1,
    };

    VectorField();
    VectorField(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    // Exact comparison with the resource id: letter case counts.
    bool usesResource(const std::string& resourceId) const override { return resourceId == fieldResourceId; }
    ForceFieldType forceFieldType() const override { return ForceFieldType::vector; }

    const std::string& vectorFieldResourceId() const { return fieldResourceId; }
    void vectorFieldResourceId(const std::string& resourceId) { fieldResourceId = resourceId; }
    Filter vectorFieldFilter() const { return filter; }
    void vectorFieldFilter(Filter filter) { this->filter = filter; }
    AnimatedProperty<double>& tightness() { return tightnessProperty; }
    const AnimatedProperty<double>& tightness() const { return tightnessProperty; }

protected:
    Node* cloneImpl() const override { return new VectorField(*this); }

private:
    std::string fieldResourceId;
    Filter filter = Filter::none;
    AnimatedProperty<double> tightnessProperty;
};

void to_json(nlohmann::ordered_json& j, const VectorField::Filter& filter);
void from_json(const nlohmann::ordered_json& j, VectorField::Filter& filter);

// The shared force field keys, "force_field_type" "vector" and the object "vector".
void to_json(nlohmann::ordered_json& j, const VectorField& field);
// "id" and the "vector" object are required; without "vector" reading fails at its first key
// with the JSON library's type error 306.
void from_json(const nlohmann::ordered_json& j, VectorField& field);

}

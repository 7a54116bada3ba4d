#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/ForceField.h"

namespace emberlume {

// Slows particles down against their direction of motion; the two influences weigh how much
// the particle's speed and size count in the force.
class DragField final : public ForceField {
public:
    DragField();
    DragField(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    ForceFieldType forceFieldType() const override { return ForceFieldType::drag; }

    StaticProperty<double>& velocityInfluence() { return velocityInfluenceProperty; }
    const StaticProperty<double>& velocityInfluence() const { return velocityInfluenceProperty; }
    StaticProperty<double>& sizeInfluence() { return sizeInfluenceProperty; }
    const StaticProperty<double>& sizeInfluence() const { return sizeInfluenceProperty; }

protected:
    Node* cloneImpl() const override { return new DragField(*this); }

private:
    StaticProperty<double> velocityInfluenceProperty;
    StaticProperty<double> sizeInfluenceProperty;
};

// The shared force field keys, "force_field_type" "drag" and the object "drag".
void to_json(nlohmann::ordered_json& j, const DragField& field);
// "id" is required; a missing "drag" object reads as empty, both influences then 1.0.
void from_json(const nlohmann::ordered_json& j, DragField& field);

}

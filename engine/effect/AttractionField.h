#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/ForceField.h"

namespace emberlume {

// Pulls particles toward its position; it has no settings beyond the shared ones.
class AttractionField final : public ForceField {
public:
    AttractionField() = default;
    AttractionField(id_t id, id_t parentId) : ForceField(id, parentId) {}

    ForceFieldType forceFieldType() const override { return ForceFieldType::attraction; }

protected:
    Node* cloneImpl() const override { return new AttractionField(*this); }
};

// The shared force field keys and "force_field_type" "attraction"; no object of its own.
void to_json(nlohmann::ordered_json& j, const AttractionField& field);
void from_json(const nlohmann::ordered_json& j, AttractionField& field);

}

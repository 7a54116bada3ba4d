/*
 * Writes an attraction field as the shared force field keys plus its kind name; the shared reader
 * restores everything.
 */
#include "engine/effect/AttractionField.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const AttractionField& field) {
    to_json(j, static_cast<const ForceField&>(field));
    mergeForceFieldKind(j, ForceFieldType::attraction, nullptr, nullptr);
}

void from_json(const nlohmann::ordered_json& j, AttractionField& field) { readForceFieldBase(j, field); }

}

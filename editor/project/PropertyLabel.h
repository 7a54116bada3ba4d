#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/property/EffectPropertyId.h"
#include "engine/effect/Node.h"

namespace lumeditor::project {

// What an undo entry needs to say about an edited property: its text key and the kind of
// node it belongs to (none for the properties every node has and for particle types).
struct PropertyLabel {
    std::string textKey;
    std::optional<emberlume::NodeType> nodeKind;
};

inline constexpr std::uint32_t propertyLabelCount = 78;

// The label of a property id; an id past the table raises std::out_of_range.
const PropertyLabel& propertyLabel(property::EffectPropertyId id);

}

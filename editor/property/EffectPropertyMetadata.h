#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "editor/property/EffectObjectType.h"
#include "editor/property/EffectPropertyDisplayType.h"
#include "editor/property/EffectPropertyId.h"
#include "engine/effect/Node.h"

namespace lumeditor::property {

// Display metadata of one editable property: its label key, the range and format of its
// inputs, how many components it shows in 3D and 2D effects and which object owns it. The
// property panels, the curve editor, the timeline and undo names all read the same row, so
// a property is labelled and limited the same way everywhere.
struct EffectPropertyMetadata {
    EffectObjectType objectType = EffectObjectType::node;
    // The node type a node property belongs to; empty for properties common to every node
    // and for particle type properties.
    std::optional<emberlume::NodeType> nodeType;
    // Localisation key of the label; "tooltip_" + name is the tooltip key.
    std::string name;
    // Whether a keyframe value may go below zero.
    bool allowNegative = false;
    // Clamping range of a static value input; its span also sets the drag speed.
    double minValue = 0.0;
    double maxValue = 0.0;
    // printf-style display format, or empty.
    std::string format;
    EffectPropertyDisplayType displayType = EffectPropertyDisplayType::standard;
    std::uint64_t componentCount3d = 1;
    std::uint64_t componentCount2d = 1;
    // False when the keyframe curve runs over each particle's own life instead of the owning
    // object's lifetime.
    bool overObjectLifetime = true;

    // Every editable property, keyed by its id; filled during static initialisation and
    // never changed. Look rows up with `at`: an unknown id throws std::out_of_range.
    static const std::unordered_map<EffectPropertyId, EffectPropertyMetadata> properties;
};

}

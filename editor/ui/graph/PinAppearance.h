#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include <imgui.h>

#include "editor/nodeeditor/NodeEditor.h"
#include "engine/common/VariantValue.h"

namespace lumeditor::ui {

// The shape and colour of a pin, from the value types that can flow through it.
struct PinAppearance {
    nodeeditor::PinShape shape = nodeeditor::PinShape::circleFilled;
    ImU32 color = 0;

    bool operator==(const PinAppearance& other) const = default;
};

using SlotTypeSet = std::set<emberlume::VariantValue::Type>;

// All six value types: a grey square. Two to five: a grey circle. One: a circle in the type's
// colour. None, or only the type none: a black circle.
PinAppearance pinAppearance(const SlotTypeSet& types);

// The types at one slot position over a list of signatures (compute or shader node typings,
// both with `inputTypes` and `outputTypes`). A signature too short for the position adds
// nothing, so a pin no typing describes is drawn black.
template <typename Signature>
SlotTypeSet slotTypes(const std::vector<Signature>& signatures, std::uint32_t slot, bool input) {
    SlotTypeSet types;
    for (const Signature& signature : signatures) {
        const auto& list = input ? signature.inputTypes : signature.outputTypes;
        if (slot < list.size()) {
            types.insert(list[slot]);
        }
    }
    return types;
}

}

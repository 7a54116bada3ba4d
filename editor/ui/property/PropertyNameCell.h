#pragma once

#include <imgui.h>

#include "editor/property/EffectPropertyId.h"
#include "editor/ui/property/EffectPropertyRenderer.h"

namespace lumeditor::ui {

// A property table's row head: the property's name in the next column, then the column of its
// value.
inline void nameCell(const EffectPropertyRenderer& renderer, property::EffectPropertyId id) {
    ImGui::TableNextColumn();
    renderer.PropertyName(id);
    ImGui::TableNextColumn();
}

}

/*
 * Draws list boxes through ImGui and reports which row, if any, was right-clicked. The caller
 * supplies a row callback that draws one entry and returns whether it asks for the menu; the
 * callback can use the row helper for particle types, which relies on the click test here.
 */
#include "editor/ui/property/PropertyListBox.h"

#include <algorithm>
#include <climits>

#include <imgui.h>

#include "engine/effect/ParticleTypeCollection.h"

namespace lumeditor::ui {

bool PropertyListBox::contextClickedItem() {
    return ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
           ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
}

bool PropertyListBox::particleTypeRow(const emberlume::ParticleTypeCollection& types, emberlume::id_t typeId,
                                      std::size_t index, emberlume::id_t contextTypeId) {
    // Tested before the ID is pushed, so the early return leaves ImGui's ID stack balanced.
    if (!types.contains(typeId)) {
        return false;
    }
    ImGui::PushID(static_cast<int>(index));
    ImGui::Selectable(types.at(typeId).name().c_str(), typeId == contextTypeId);
    const bool asks = contextClickedItem();
    ImGui::PopID();
    return asks;
}

long PropertyListBox::display(const char* id, std::size_t count, const std::function<bool(std::size_t)>& row) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    if (!ImGui::BeginListBox(id, ImVec2(0.0f, 6.0f * line))) {
        return noRequest;
    }
    long request = noRequest;
    // The hovered list includes its rows, so this is only a first answer: a click on row 3 sets -1
    // here and 3 in the loop.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup)) {
        request = listRequest;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(std::min<std::size_t>(count, INT_MAX)), line);
    while (clipper.Step()) {
        for (int index = clipper.DisplayStart; index < clipper.DisplayEnd; ++index) {
            if (row(static_cast<std::size_t>(index))) {
                request = index;
            }
        }
    }
    ImGui::EndListBox();
    return request;
}

}

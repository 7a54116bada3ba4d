/*
 * Turns an element's requested size into a screen rectangle at the cursor, registers it with ImGui
 * and passes an accepted rectangle to the subclass's displayElement.
 */
#include "editor/ui/Element.h"

#include <utility>

#include <imgui_internal.h>

namespace lumeditor::ui {

Element::Element(std::string id) : elementId(std::move(id)) {}

void Element::display() {
    if (ImGui::GetCurrentWindow()->SkipItems) {
        return;
    }
    ImVec2 available = ImGui::GetContentRegionAvail();
    // With 300 pixels available, a width of -20 becomes 280.
    float width = elementSize.x < 0.0f ? available.x + elementSize.x
                  : elementSize.x == 0.0f ? ImGui::CalcItemWidth()
                                          : elementSize.x;
    float height = elementSize.y < 0.0f ? available.y + elementSize.y : elementSize.y;
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 max(min.x + width, min.y + height);
    ImGuiID itemId = ImGui::GetID(elementId.c_str());
    ImRect bounds(min, max);
    // Layout advances even if ItemAdd then rejects the item, so its neighbours keep their places.
    ImGui::ItemSize(ImVec2(max.x - min.x, max.y - min.y), -1.0f);
    if (ImGui::ItemAdd(bounds, itemId, nullptr, 0)) {
        displayElement(itemId, min, max);
    }
}

}

/*
 * Reserves a rectangle as one ImGui item and reports what the mouse does to it in this frame. The
 * id, the layout space and the clip test come first, since hover and press handling need a
 * registered item.
 */
#include "editor/ui/graph/CustomItem.h"

namespace lumeditor::ui {

CustomItemState customItem(const char* label, ImVec2 size, bool focusWindowOnPress) {
    CustomItemState item;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) {
        return item;
    }
    item.id = window->GetID(label);
    ImVec2 start = window->DC.CursorPos;
    item.frame = ImRect(start, ImVec2(start.x + size.x, start.y + size.y));
    // The layout cursor moves on even when the clip test below fails, so scrolling an item out of
    // view does not shift what follows it.
    ImGui::ItemSize(item.frame);
    if (!ImGui::ItemAdd(item.frame, item.id)) {
        return item;
    }
    item.visible = true;

    ImGuiContext& g = *GImGui;
    item.hovered = ImGui::ItemHoverable(item.frame, item.id);
    if (item.hovered && g.ActiveId != item.id && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        ImGui::SetActiveID(item.id, window);
        if (focusWindowOnPress) {
            ImGui::FocusWindow(window);
        }
        item.pressed = true;
    }
    // A press in this frame also enters this branch, so `pressed` and `active` are set together;
    // on release `active` stays false.
    if (g.ActiveId == item.id) {
        ImGui::KeepAliveID(item.id);
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            item.active = true;
        } else {
            ImGui::ClearActiveID();
            item.released = true;
        }
    }
    return item;
}

ImVec2 customItemSize(ImVec2 requested) {
    ImVec2 available = ImGui::GetContentRegionAvail();
    return ImVec2(requested.x > 0.0f ? requested.x : available.x, requested.y > 0.0f ? requested.y : available.y);
}

bool customItemDragging() { return ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left); }

void claimMouseWheel() { ImGui::SetItemUsingMouseWheel(); }

}

#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::ui {

// What a widget of our own drawn as one ImGui item knows about itself in this frame.
struct CustomItemState {
    ImGuiID id = 0;
    // The whole reserved rectangle, margins included.
    ImRect frame;
    // False when the item lies outside the clip area; nothing else is filled then.
    bool visible = false;
    bool hovered = false;
    // Held from a left press on the item until the button goes up.
    bool active = false;
    // The left press that made the item active happened in this frame.
    bool pressed = false;
    // The left button went up in this frame while the item was active.
    bool released = false;
};

// Reserves `size` at the layout cursor as one item under the label's id, and gives the item
// ImGui's own hover and active handling: a left press while hovered makes it the active item
// (and, when asked, focuses its window), and the release of the button ends that. The
// caller's input code then runs only for the item ImGui considers hovered or active, so a
// widget never reacts to a press that belongs to a popup or another item on top of it.
CustomItemState customItem(const char* label, ImVec2 size, bool focusWindowOnPress);

// The item's size when a component is not positive: the rest of the content region.
ImVec2 customItemSize(ImVec2 requested);

// Whether the left button has moved past ImGui's drag threshold since it was pressed.
bool customItemDragging();

// Keeps the mouse wheel for the hovered or active item in this frame, so the window under it
// does not scroll while the item zooms.
void claimMouseWheel();

}

#pragma once

#include <imgui.h>

namespace lumeditor::ui {

// A button drawn in the active colour while toggled.
inline bool toggleButton(const char* label, bool toggled, ImVec2 size = ImVec2(0.0f, 0.0f)) {
    if (toggled) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
    }
    bool pressed = ImGui::Button(label, size);
    if (toggled) {
        ImGui::PopStyleColor();
    }
    return pressed;
}

}

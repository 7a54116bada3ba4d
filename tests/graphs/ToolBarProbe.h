#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>

#include "support/HeadlessImGui.h"

namespace lumeditor::ui::test {

// Finds where an item of a window is by moving the pointer along a row and asking ImGui which
// item it hovers: tests click tool-bar buttons where a user would, whatever their widths.
inline std::optional<ImVec2> findItemInRow(lumeditor::test::HeadlessImGui& imgui, const std::function<void()>& draw,
                                           const std::string& windowName, const std::string& label, float rowY) {
    imgui.frame(draw);
    ImGuiWindow* window = ImGui::FindWindowByName(windowName.c_str());
    if (window == nullptr) {
        return std::nullopt;
    }
    const ImGuiID id = window->GetIDNoKeepAlive(label.c_str());
    std::optional<float> first;
    float last = 0.0f;
    for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 2.0f) {
        ImGui::GetIO().MousePos = ImVec2(x, rowY);
        imgui.frame(draw);
        if (GImGui->HoveredId == id) {
            first = first.value_or(x);
            last = x;
        } else if (first) {
            break;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return ImVec2((*first + last) * 0.5f, rowY);
}

}

#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/HeadlessImGui.h"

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

namespace lumeditor::ui::test {

// Like findItemInRow, over the whole window (rows of half a line apart): for items of popups
// and menus, whose windows are found by `findWindow` every frame, and for items under ID
// scopes, whose id the caller computes.
inline std::optional<ImVec2> findItem(lumeditor::test::HeadlessImGui& imgui, const std::function<void()>& draw,
                                      const std::function<ImGuiWindow*()>& findWindow,
                                      const std::function<ImGuiID(ImGuiWindow*)>& idIn) {
    imgui.frame(draw);
    ImGuiWindow* window = findWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    const ImGuiID id = idIn(window);
    const ImVec2 origin = window->Pos;
    const ImVec2 size = window->Size;
    const float step = ImGui::GetFontSize() * 0.5f;
    for (float y = origin.y + 2.0f; y < origin.y + size.y; y += step) {
        for (float x = origin.x + 2.0f; x < origin.x + size.x; x += 10.0f) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            imgui.frame(draw);
            if (GImGui->HoveredId == id) {
                return ImVec2(x + 6.0f, y);
            }
        }
    }
    return std::nullopt;
}

inline std::optional<ImVec2> findItem(lumeditor::test::HeadlessImGui& imgui, const std::function<void()>& draw,
                                      const std::function<ImGuiWindow*()>& findWindow, const std::string& label) {
    return findItem(imgui, draw, findWindow, [&label](ImGuiWindow* window) { return window->GetIDNoKeepAlive(label.c_str()); });
}

// The innermost open popup or menu window.
inline ImGuiWindow* topPopup() {
    return GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
}

}

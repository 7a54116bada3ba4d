#include "editor/ui/ImGuiWidgetUtil.h"

#include <cmath>
#include <numbers>

#include <imgui_internal.h>

namespace ImGui {

void Spinner(float radius, ImU32 color, float thickness) {
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems) {
        return;
    }
    const ImGuiStyle& style = GetStyle();
    ImVec2 position = window->DC.CursorPos;
    ImRect bounds(position, ImVec2(position.x + radius * 2.0f, position.y + (radius + style.FramePadding.y) * 2.0f));
    ItemSize(bounds, style.FramePadding.y);
    if (!ItemAdd(bounds, 0)) {
        return;
    }
    constexpr int pointCount = 30;
    constexpr float turn = 2.0f * std::numbers::pi_v<float>;
    float time = static_cast<float>(GetTime());
    float start = std::floor(std::fabs(std::sin(time * 1.8f) * 25.0f));
    float minAngle = start * turn / static_cast<float>(pointCount);
    float maxAngle = turn * 27.0f / static_cast<float>(pointCount);
    ImVec2 centre(position.x + radius, position.y + radius + style.FramePadding.y);
    window->DrawList->PathClear();
    for (int i = 0; i < pointCount; ++i) {
        float angle = minAngle + (static_cast<float>(i) / pointCount) * (maxAngle - minAngle) + time * 8.0f;
        window->DrawList->PathLineTo(ImVec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius));
    }
    window->DrawList->PathStroke(color, 0, thickness);
    window->DrawList->PathClear();
}

}

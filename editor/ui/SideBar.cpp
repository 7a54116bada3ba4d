#include "editor/ui/SideBar.h"

#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

namespace lumeditor::ui {

SideBar::SideBar(std::string id, int flags, int direction)
    : barId(std::move(id)), flags(flags), direction(direction) {}

float SideBar::size() const { return barSize > 0.0f ? barSize : ImGui::GetFrameHeight(); }

void SideBar::display() {
    pushStyle();
    float thickness = size();
    // This version of ImGui has no side bars of its own: place the window on the edge of the
    // work area still free this frame and take that strip off it, as its main menu bar does.
    auto* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
    ImRect free = viewport->GetBuildWorkRect();
    ImVec2 position = free.Min;
    ImVec2 extent(free.GetWidth(), free.GetHeight());
    switch (direction) {
    case ImGuiDir_Left:
        extent.x = thickness;
        viewport->BuildWorkOffsetMin.x += thickness;
        break;
    case ImGuiDir_Right:
        position.x = free.Max.x - thickness;
        extent.x = thickness;
        viewport->BuildWorkOffsetMax.x -= thickness;
        break;
    case ImGuiDir_Down:
        position.y = free.Max.y - thickness;
        extent.y = thickness;
        viewport->BuildWorkOffsetMax.y -= thickness;
        break;
    default:
        extent.y = thickness;
        viewport->BuildWorkOffsetMin.y += thickness;
        break;
    }
    ImGui::SetNextWindowPos(position);
    ImGui::SetNextWindowSize(extent);
    // A bar one frame high is thinner than the style's smallest window; grown to that, it would
    // reach over the strip below it that it has just handed on.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
    bool visible = ImGui::Begin(barId.c_str(), nullptr,
                                flags | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    popStyle();
    if (visible) {
        displayContent();
    }
    ImGui::End();
}

}

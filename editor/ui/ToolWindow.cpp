/*
 * Gives a window its first position and size as fractions of the main viewport's work area.
 */
#include "editor/ui/ToolWindow.h"

#include <utility>

namespace lumeditor::ui {

ToolWindow::ToolWindow(std::string id, std::string titleKey, std::string icon, ImVec4 placement)
    : Window(std::move(id), std::move(titleKey), std::move(icon), 0, false), placement(placement) {}

void ToolWindow::pushStyle() { placeWindowOnFirstUse(placement); }

void placeWindowOnFirstUse(ImVec4 placement) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImVec2 origin = viewport->WorkPos;
    ImVec2 extent = viewport->WorkSize;
    // With a work area 1000 wide starting at x = 50, a placement.x of 0.25 gives 50 + 250 = 300.
    // FirstUseEver leaves a place restored from saved settings alone.
    ImGui::SetNextWindowPos(ImVec2(origin.x + extent.x * placement.x, origin.y + extent.y * placement.y),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(extent.x * placement.z, extent.y * placement.w), ImGuiCond_FirstUseEver);
}

}

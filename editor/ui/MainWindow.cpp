#include "editor/ui/MainWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ui/DockFactory.h"
#include "editor/util/Constants.h"

namespace lumeditor::ui {

namespace {

// Fixed, undecorated and always behind the windows docked into it.
constexpr int mainWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs |
                                ImGuiWindowFlags_NoNavFocus;

ImVec2 dockSpaceSize(float offset) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return ImVec2(display.x, display.y - offset);
}

}

class MainWindow::WindowPanel final : public dock::DockPanel {
public:
    explicit WindowPanel(Window& window) : window(window) {}
    std::string dockTitle() const override { return window.localizedTitle(); }
    void displayDocked(const dock::DockPlacement& placement) override { window.displayDocked(placement); }

private:
    Window& window;
};

MainWindow::MainWindow() : Window(constants::windowIdMainWindow, "", "", mainWindowFlags, false) { open(); }

MainWindow::~MainWindow() = default;

void MainWindow::changeLayout(settings::LayoutPreset preset) {
    layoutPreset = preset;
    rebuildLayout = true;
}

void MainWindow::dock(Window& window) {
    panels.push_back(std::make_unique<WindowPanel>(window));
    docks.addPanel(window.id(), *panels.back());
}

void MainWindow::pushStyle() {
    ImGui::SetNextWindowPos(ImVec2(0.0f, topOffset), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(dockSpaceSize(topOffset), ImGuiCond_None);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
}

void MainWindow::popStyle() { ImGui::PopStyleVar(3); }

void MainWindow::displayContent() {
    // Windows that never come to the front when focused are created behind every other window,
    // so each docked window, created after this one, would start out behind the dock space that
    // holds it and be covered by its background. The dock space stays behind them all.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    ImVec2 size = dockSpaceSize(topOffset);
    spaceId = ImGui::GetID("main");
    // No saved layout supplied the dock space: the default layout.
    if (docks.tree().getNode(spaceId) == nullptr) {
        layoutPreset = settings::LayoutPreset::threeColumns;
        rebuildLayout = true;
    }
    if (rebuildLayout) {
        buildDockLayout(docks.tree(), spaceId, layoutPreset, size);
        rebuildLayout = false;
    }
    ImVec2 origin = ImGui::GetWindowPos();
    docks.display(spaceId, ImRect(origin, ImVec2(origin.x + size.x, origin.y + size.y)));
}

}

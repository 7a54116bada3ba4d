#pragma once

#include <memory>
#include <vector>

#include "editor/dock/DockSpace.h"
#include "editor/settings/LayoutPreset.h"
#include "editor/ui/Window.h"

namespace lumeditor::ui {

// The undecorated window that covers the application window below the bars and hosts the one
// dock space into which the tool windows dock. It builds the default layout when none was
// loaded, and the chosen preset's layout whenever the user picks one.
class MainWindow final : public Window {
public:
    MainWindow();
    ~MainWindow() override;

    // Distance from the top of the application window, the height of the bars above.
    void offset(float value) { topOffset = value; }
    float offset() const { return topOffset; }

    // The preset's layout replaces the current one at the next display.
    void changeLayout(settings::LayoutPreset preset);

    // Hosts the window in the dock space: from now on it is drawn as a tab of its leaf by this
    // window's display, under its id ("###" and the window's id).
    void dock(Window& window);

    dock::DockSpace& dockSpace() { return docks; }
    const dock::DockSpace& dockSpace() const { return docks; }
    // The dock space's node id; known from the first display on.
    dock::DockNodeId dockSpaceId() const { return spaceId; }

protected:
    void displayContent() override;
    void pushStyle() override;
    void popStyle() override;

private:
    class WindowPanel;

    float topOffset = 0.0f;
    settings::LayoutPreset layoutPreset = settings::LayoutPreset::threeColumns;
    bool rebuildLayout = false;
    dock::DockNodeId spaceId = 0;
    dock::DockSpace docks;
    std::vector<std::unique_ptr<WindowPanel>> panels;
};

}

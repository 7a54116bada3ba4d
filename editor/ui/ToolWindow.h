#pragma once

#include <string>

#include "editor/ui/Window.h"

namespace lumeditor::ui {

// One of the editor's nine docked tool windows while it has no content of its own yet: a
// window with its stable id, title and icon, placed by the main window's dock space.
class ToolWindow final : public Window {
public:
    ToolWindow(std::string id, std::string titleKey, std::string icon);

protected:
    void displayContent() override {}
};

}
